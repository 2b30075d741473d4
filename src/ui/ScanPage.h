#pragma once

#include <QWidget>

class QStackedWidget;

namespace veridon::ui {

class ResultsTableModel;
class ScanMethodView;
class ScanProcessView;
class ScanResultView;

// The Scan content page: one of its three sub-pages at a time.
class ScanPage : public QWidget
{
    Q_OBJECT
public:
    enum SubPage
    {
        kMethod = 0,  // no scan result on screen
        kProcess = 1, // a scan runs or is paused
        kResult = 2,  // a scan has ended
    };

    explicit ScanPage(ResultsTableModel& results, QWidget* parent = nullptr);

    SubPage subPage() const;
    void showSubPage(SubPage page);

    ScanMethodView* methodView() const { return m_method; }
    ScanProcessView* processView() const { return m_process; }
    ScanResultView* resultView() const { return m_result; }

private:
    QStackedWidget* m_stack;
    ScanMethodView* m_method;
    ScanProcessView* m_process;
    ScanResultView* m_result;
};

} // namespace veridon::ui
