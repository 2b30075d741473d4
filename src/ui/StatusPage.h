#pragma once

#include <QWidget>

namespace veridon::ui {

// The Status content page: protection lines, products, last scan and update,
// the security analysis and the quarantine, update and setting links. Clicks
// are reported; the window decides what they start.
class StatusPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatusPage(QWidget* parent = nullptr);

Q_SIGNALS:
    // A page of the options dialog (its page-tree node).
    void optionsRequested(int node);
    void protectPageRequested();
    void smartScanRequested();
    // A companion program of the program folder, with its arguments.
    void companionRequested(const QString& program, const QStringList& arguments);
    void securityCenterRequested();
    void scanHistoryRequested();
    void checkNowRequested();
};

} // namespace veridon::ui
