#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace veridon::ui {

class LinkLabel;
class ResultsHeaderView;
class ResultsTableModel;

// The Result sub-page of the scan page: the results list with its header box
// and context menu, the found, ignored and removed captions, the removal
// progress, and the Remove and Finish buttons. It shows and reports; what the
// actions do is the window's business.
class ScanResultView : public QWidget
{
    Q_OBJECT
public:
    explicit ScanResultView(ResultsTableModel& results, QWidget* parent = nullptr);

    QTreeView* list() const { return m_list; }
    // The selected row, or -1.
    int selectedRow() const;

    // Scan end: the found caption, the ignored caption (hidden when empty),
    // the elapsed time; the removal caption and its separator hidden.
    void showScanEnd(const QString& found, const QString& ignored, const QString& elapsed);
    // While a removal runs, Remove stays off whatever the check marks say; the
    // ignored caption and the elapsed time make room for its progress.
    void setRemoving(bool removing);
    void setRemovalStatus(const QString& text);
    // Removal end: found, separator and removed captions; the ignored caption
    // again when `ignoredShown`.
    void showRemovalEnd(const QString& removed, bool ignoredShown);
    void setRemoveEnabled(bool enabled);
    void setRemovalProgress(int percent);
    void setSaveReportEnabled(bool enabled);

Q_SIGNALS:
    void removeRequested();
    void finishRequested();
    void saveReportRequested();
    void addToIgnoreRequested(int row);
    void goToEntryRequested(int row);
    void falsePositiveRequested();
    void moreInformationRequested(int row);

private:
    QMenu* buildMenu();
    void showMenuAt(const QPoint& position);
    void updateRemoveButton();

    ResultsTableModel& m_results;
    QTreeView* m_list;
    ResultsHeaderView* m_header;
    QMenu* m_menu;
    QAction* m_goToEntry = nullptr;
    QPushButton* m_remove;
    QPushButton* m_finish;
    LinkLabel* m_saveReport;
    QLabel* m_found;
    QLabel* m_ignored;
    QLabel* m_separator;
    QLabel* m_removed;
    QLabel* m_elapsedCaption;
    QLabel* m_elapsed;
    QLabel* m_removing;
    QProgressBar* m_removalProgress;
    bool m_removalRuns = false;
};

} // namespace veridon::ui
