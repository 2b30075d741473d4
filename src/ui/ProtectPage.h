#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace veridon::ui {

// The Protect content page: the two protection switches the tray program acts
// on, and the last file its real-time protection analysed.
class ProtectPage : public QWidget
{
    Q_OBJECT
public:
    explicit ProtectPage(QWidget* parent = nullptr);

    // On: "ON" in green on the light panel; off: "OFF" in white on the dark one.
    void showSwitches(bool fileProtectOn, bool systemProtectOn);
    void showLastFileScanned(const QString& path);

Q_SIGNALS:
    void fileProtectToggleRequested();
    void systemProtectToggleRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* m_filePanel;
    QFrame* m_systemPanel;
    QLabel* m_lastFile;
};

} // namespace veridon::ui
