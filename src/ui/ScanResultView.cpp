/*
 * Builds the Result sub-page around a QTreeView over the shared ResultsTableModel, with a custom
 * header, one reusable context menu, captions above the list and removal controls below it. Each
 * user action only emits a signal, leaving the work to the connected owner. The owner calls
 * showScanEnd, then setRemoving(true), setRemovalStatus and setRemovalProgress during a removal,
 * and showRemovalEnd when it finishes. updateRemoveButton decides the Remove button's state from
 * m_removalRuns and the model's check marks, and it reruns on every checksChanged and every
 * setRemoving. setRemoveEnabled can also switch Remove, but it cannot turn it on while a removal
 * runs.
 */
#include "ui/ScanResultView.h"

#include "ui/LinkLabel.h"
#include "ui/ResultsHeaderView.h"
#include "ui/ResultsTableModel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace veridon::ui {
namespace {

QLabel* captionLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

ScanResultView::ScanResultView(ResultsTableModel& results, QWidget* parent)
    : QWidget(parent), m_results(results)
{
    setObjectName(QStringLiteral("Panel_Scan_Result"));

    m_found = captionLabel("Label_Scan_Result_Found", this);
    m_found->setProperty("heading", true);
    m_ignored = captionLabel("Label_Scan_Result_Ignored", this);
    m_separator = captionLabel("Label_Scan_Result_Separator", this);
    m_separator->setText(QStringLiteral("|"));
    m_removed = captionLabel("Label_Scan_Result_Removed", this);
    m_elapsedCaption = captionLabel("Label_Scan_Result_ElapsedCaption", this);
    m_elapsedCaption->setText(QStringLiteral("Elapsed Time:"));
    m_elapsed = captionLabel("Label_Scan_Result_Elapsed", this);
    m_elapsed->setText(QStringLiteral("00:00:00"));
    // The ignored, separator and removed captions start hidden; showScanEnd and showRemovalEnd
    // decide when each of them shows.
    for (QLabel* hidden : {m_ignored, m_separator, m_removed})
        hidden->hide();

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("ListView_Scan_result"));
    m_header = new ResultsHeaderView(m_list);
    m_list->setHeader(m_header);
    // The view uses the model directly with no proxy, so the view's row numbers are the model's
    // row numbers.
    m_list->setModel(&m_results);
    m_header->setResultsModel(&m_results);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true); // keeps a hundred thousand rows cheap
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With sorting on, clicking a header asks the model to sort by that column.
    m_list->setSortingEnabled(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setColumnWidth(ResultsTableModel::kName, 180);
    m_list->setColumnWidth(ResultsTableModel::kType, 100);
    m_list->setColumnWidth(ResultsTableModel::kDescription, 265);
    // The kExtra and kIdCode columns stay in the model but are never shown.
    m_list->setColumnHidden(ResultsTableModel::kExtra, true);
    m_list->setColumnHidden(ResultsTableModel::kIdCode, true);
    // Description starts at its width and takes whatever room the window has beyond it,
    // so long paths are not cut off beside empty space.
    m_header->setStretchLastSection(true);
    // Sorting is the user's choice: nothing is sorted until a header is clicked.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);

    // The menu is built once here and reused for every popup.
    m_menu = buildMenu();
    connect(m_list, &QWidget::customContextMenuRequested, this, &ScanResultView::showMenuAt);

    m_saveReport =
        new LinkLabel(QStringLiteral("Label_Scan_SaveReport"), QStringLiteral("Save Report"), this);
    // The signal is sent only while the link is enabled, so setSaveReportEnabled(false) silences
    // it.
    connect(m_saveReport, &LinkLabel::clicked, this, [this] {
        if (m_saveReport->isEnabled())
            Q_EMIT saveReportRequested();
    });
    m_removing = captionLabel("Label_Scan_Removing", this);
    m_removing->setText(QStringLiteral("Removing"));
    m_removing->hide();
    m_removalProgress = new QProgressBar(this);
    m_removalProgress->setObjectName(QStringLiteral("ProgressBar_Scan_Remove"));
    m_removalProgress->setRange(0, 100);
    m_removalProgress->hide();
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("Button_Scan_Repair"));
    m_remove->setProperty("primary", true);
    m_finish = new QPushButton(QStringLiteral("Finish"), this);
    m_finish->setObjectName(QStringLiteral("Button_Scan_Result_Cancel"));
    connect(m_remove, &QPushButton::clicked, this, &ScanResultView::removeRequested);
    connect(m_finish, &QPushButton::clicked, this, &ScanResultView::finishRequested);
    // Every change to the check marks recomputes the Remove button.
    connect(&m_results, &ResultsTableModel::checksChanged, this,
            &ScanResultView::updateRemoveButton);

    auto* captions = new QHBoxLayout;
    // The captions read: found, separator, removed, ignored.
    for (QLabel* label : {m_found, m_separator, m_removed, m_ignored})
        captions->addWidget(label);
    captions->addStretch();
    captions->addWidget(m_elapsedCaption);
    captions->addWidget(m_elapsed);

    auto* actions = new QHBoxLayout;
    actions->addWidget(m_saveReport);
    actions->addWidget(m_removing);
    actions->addWidget(m_removalProgress, 1);
    actions->addStretch();
    actions->addWidget(m_remove);
    actions->addWidget(m_finish);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(captions);
    layout->addWidget(m_list, 1);
    layout->addLayout(actions);
    // This sets Remove's first state from whatever the model already holds.
    updateRemoveButton();
}

QMenu* ScanResultView::buildMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu_Scan_Result"));
    // The helper creates a named action and connects its trigger to the given lambda with this
    // view as context. It returns the action so the Go to Entry entry can be kept.
    const auto add = [&](const char* name, const char* text, auto&& action) {
        QAction* entry = menu->addAction(QLatin1String(text));
        entry->setObjectName(QLatin1String(name));
        connect(entry, &QAction::triggered, this, action);
        return entry;
    };
    add("MenuItem_Result_SelectAll", "Select All", [this] { m_results.setAllChecked(true); });
    add("MenuItem_Result_DeselectAll", "Deselect All", [this] { m_results.setAllChecked(false); });
    add("MenuItem_Result_InversionSelect", "Inversion Select",
        [this] { m_results.invertChecks(); });
    menu->addSeparator();
    // The actions that take a row do nothing when selectedRow gives -1.
    add("MenuItem_Result_AddToIgnore", "Add to Ignore", [this] {
        if (selectedRow() >= 0)
            Q_EMIT addToIgnoreRequested(selectedRow());
    });
    // The entry is kept in m_goToEntry so that showMenuAt can enable or disable it for each popup.
    m_goToEntry = add("MenuItem_Result_GoToEntry", "Go to Entry", [this] {
        if (selectedRow() >= 0)
            Q_EMIT goToEntryRequested(selectedRow());
    });
    add("MenuItem_Result_SaveReport", "Save Report", [this] { Q_EMIT saveReportRequested(); });
    menu->addSeparator();
    add("MenuItem_Result_FalsePositive", "Report False Positive",
        [this] { Q_EMIT falsePositiveRequested(); });
    add("MenuItem_Result_MoreInformation", "More Information...", [this] {
        if (selectedRow() >= 0)
            Q_EMIT moreInformationRequested(selectedRow());
    });
    return menu;
}

int ScanResultView::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // With single selection there is at most one selected row, so the first one is the whole
    // answer.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ScanResultView::showMenuAt(const QPoint& position)
{
    const QModelIndex index = m_list->indexAt(position);
    // The menu needs a valid cell under the cursor and a selected row. The actions use the
    // selected row, which need not be the row that was clicked.
    if (!index.isValid() || selectedRow() < 0)
        return;
    // A right click on the check box itself is not a request for the menu.
    if (index.column() == ResultsTableModel::kName) {
        // The style option mimics a Name cell with a check box, icon and text, so the style places
        // the check indicator where the item is painted.
        QStyleOptionViewItem option;
        option.initFrom(m_list);
        option.rect = m_list->visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator |
                          QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
        const QRect box =
            m_list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_list);
        if (box.contains(position))
            return;
    }
    // Go to Entry is disabled when the selected row shows kRemovedImage.
    m_goToEntry->setEnabled(m_results.row(selectedRow()).imageIndex !=
                            ResultsTableModel::kRemovedImage);
    // The context-menu position arrives in viewport coordinates, the same ones indexAt used above,
    // so it is mapped from the viewport to global.
    m_menu->popup(m_list->viewport()->mapToGlobal(position));
}

void ScanResultView::updateRemoveButton()
{
    // For example, during a removal, or when every checked row is already removed, Remove is off.
    m_remove->setEnabled(!m_removalRuns && m_results.anyCheckedNotRemoved());
}

void ScanResultView::showScanEnd(const QString& found, const QString& ignored,
                                 const QString& elapsed)
{
    m_found->setText(found);
    m_ignored->setText(ignored);
    // An empty ignored text hides its caption; any other text shows it.
    m_ignored->setVisible(!ignored.isEmpty());
    // The separator and removed captions are hidden here in case an earlier removal showed them.
    m_separator->hide();
    m_removed->hide();
    m_elapsed->setText(elapsed);
    m_elapsedCaption->show();
    m_elapsed->show();
}

void ScanResultView::setRemoving(bool removing)
{
    m_removalRuns = removing;
    m_removing->setVisible(removing);
    m_removalProgress->setVisible(removing);
    // Only the start of a removal resets the bar to 0 and hides the ignored and elapsed captions.
    // Ending a removal does not bring them back here; showRemovalEnd restores the ignored caption,
    // and the elapsed time waits for showScanEnd.
    if (removing) {
        m_removalProgress->setValue(0);
        for (QLabel* label : {m_ignored, m_elapsedCaption, m_elapsed})
            label->hide();
    }
    // The list is disabled during a removal, so its check marks and context menu cannot be used.
    m_list->setEnabled(!removing);
    updateRemoveButton();
}

void ScanResultView::setRemovalStatus(const QString& text)
{
    m_removing->setText(text);
}

void ScanResultView::showRemovalEnd(const QString& removed, bool ignoredShown)
{
    // This first clears the removal flag, hides the progress and recomputes Remove, then updates
    // the captions.
    setRemoving(false);
    m_removed->setText(removed);
    for (QLabel* label : {m_found, m_separator, m_removed})
        label->show();
    m_ignored->setVisible(ignoredShown);
}

void ScanResultView::setRemoveEnabled(bool enabled)
{
    // Even an explicit enable is refused while a removal runs.
    m_remove->setEnabled(enabled && !m_removalRuns);
}

void ScanResultView::setRemovalProgress(int percent)
{
    m_removalProgress->setValue(percent);
}

void ScanResultView::setSaveReportEnabled(bool enabled)
{
    m_saveReport->setEnabled(enabled);
}

} // namespace veridon::ui
