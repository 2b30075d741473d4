/*
 * Carries out the actions offered on the scan results view: removal, ignoring a detection, saving
 * a report, going to an entry and opening web pages. The constructor connects the view's request
 * signals and the window's removalEnded signal to these slots. Removal takes two steps: remove
 * starts the worker and marks the scan thread as existing; removalEnded, once the worker reports
 * the removal run finished, releases it, updates the table and statistics, and shows any failure.
 * Slots that take a row check it against the current table first.
 */
#include "ui/ResultsActions.h"

#include "app/ScanPlan.h"
#include "app/ScanReport.h"
#include "app/ScanStatistics.h"
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "engine/session/ScanHost.h"
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "ui/Confirm.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/ScanResultView.h"
#include "ui/ScanWorker.h"
#include "ui/ShellActions.h"
#include "ui/TISMainForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QUrl>
#include <stdexcept>

namespace veridon::ui {

const QString ResultsActions::kFalsePositiveUrl =
    QStringLiteral("https://forum.teliq.example/veridon/false-positives");
const QString ResultsActions::kThreatInformationUrl =
    QStringLiteral("https://www.teliq.example/veridon/threats");

ResultsActions::ResultsActions(TISMainForm& window, ScanWorker& worker, Environment& environment,
                               const OwnPaths& paths, TSetting& settings, TIgnore* ignore)
    : QObject(&window), m_window(window), m_worker(worker), m_environment(environment),
      m_paths(paths), m_settings(settings), m_ignore(ignore)
{
    ScanResultView* view = window.scanPage()->resultView();
    connect(view, &ScanResultView::removeRequested, this, &ResultsActions::remove);
    connect(view, &ScanResultView::addToIgnoreRequested, this, &ResultsActions::addToIgnore);
    connect(view, &ScanResultView::saveReportRequested, this, &ResultsActions::saveReport);
    connect(view, &ScanResultView::goToEntryRequested, this, &ResultsActions::goToEntry);
    connect(view, &ScanResultView::falsePositiveRequested, this,
            &ResultsActions::reportFalsePositive);
    connect(view, &ScanResultView::moreInformationRequested, this,
            &ResultsActions::moreInformation);
    connect(&window, &TISMainForm::removalEnded, this, &ResultsActions::removalEnded);
}

void ResultsActions::remove()
{
    // A removal request while the worker is busy is dropped.
    if (m_worker.busy())
        return;
    m_window.resultsTable().uncheckRemoved();
    ScanResultView* view = m_window.scanPage()->resultView();
    view->setRemovalStatus(m_window.texts().text("Removing", QStringLiteral("Removing")));
    view->setRemoving(true);
    // Lets the "Removing" status paint before the worker starts.
    QApplication::processEvents();
    // The quarantine folder comes from the QuarantineRemove setting and the state folder, and the
    // thread priority from ScanPriority.
    m_worker.startRemoval(quarantineFolder(m_settings.QuarantineRemove, m_paths.stateFolder()),
                          removalThreadPriority(m_settings.ScanPriority));
    m_window.setScanThreadExists(true);
}

void ResultsActions::removalEnded()
{
    // Returns unless the worker reports the removal run as finished.
    if (!m_worker.finished(ScanWorker::Run::Removal))
        return;
    // The failure text is read before release() and shown last, after the view and statistics are
    // updated.
    const QString failure = m_worker.removalFailure();
    m_worker.release();
    m_window.setScanThreadExists(false);

    ResultsTableModel& table = m_window.resultsTable();
    // The check marks now show what was removed.
    table.checkExactlyRemoved();
    const int removed = table.removedCount();
    ScanResultView* view = m_window.scanPage()->resultView();
    view->showRemovalEnd(removedCaption(m_worker.workflow().text(), removed),
                         m_settings.IgnoredCount != 0);
    // Rows whose removal failed keep Remove on for another try.
    view->setRemoveEnabled(table.rowCount() != removed);
    recordRemovalEnd(m_settings);
    Q_EMIT statisticsChanged();
    m_environment.system().trimWorkingSet();
    if (!failure.isEmpty())
        inform(&m_window, m_window.windowTitle(), failure);
}

void ResultsActions::addToIgnore(int row)
{
    ResultsTableModel& table = m_window.resultsTable();
    // An out-of-range row, or no ignore list, does nothing.
    if (row < 0 || row >= table.rowCount() || !m_ignore)
        return;
    const TDetectionRecord& record = table.row(row).record;
    const QString key = TIgnore::keyOf(record.typeText, record.objectText);
    // The key is added and saved only when it is new. A save failure is shown, but the row is
    // still taken out of the table.
    if (!m_ignore->Contains(key)) {
        m_ignore->Add(key);
        try {
            m_ignore->Save();
        } catch (const std::runtime_error& error) {
            inform(&m_window, m_window.windowTitle(), QString::fromLocal8Bit(error.what()));
        }
    }
    table.removeResult(row);
}

// Free function that returns the chosen path, or an empty string on cancel.
QString chooseReportPath(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("SaveDialog_Report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.log (*.log)"));
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.selectFile(QStringLiteral("Teliq Veridon Report"));
    // Qt's own dialog: the same on every desktop, and asks before overwriting.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void ResultsActions::saveReport()
{
    const QString path = chooseReportPath(&m_window);
    if (path.isEmpty())
        return;
    // The report header holds the OS name, the program version, the definition version of the last
    // scan outcome and the current time.
    const ReportHeader header{operatingSystemName(m_environment.shellFolders().windowsVersion()),
                              QStringLiteral(VERIDON_VERSION),
                              m_worker.scanOutcome().definitionVersion,
                              QDateTime::currentDateTime()};
    try {
        writeReport(path, m_window.results().rows(), header, m_worker.workflow().text());
    } catch (const std::runtime_error&) {
        inform(&m_window, m_window.windowTitle(),
               m_window.texts().text("SaveReportFail",
                                     QStringLiteral("Save Teliq Veridon Report failed! You can "
                                                    "try again on other path.")));
    }
    openWithDesktop(QUrl::fromLocalFile(path));
}

void ResultsActions::goToEntry(int row)
{
    ResultsTableModel& table = m_window.resultsTable();
    if (row < 0 || row >= table.rowCount())
        return;
    const TDetectionRecord& record = table.row(row).record;
    // Qualified with ui:: to call the free function, not this member of the same name.
    ui::goToEntry(m_environment, record.typeText, record.objectText);
}

void ResultsActions::reportFalsePositive()
{
    openWithDesktop(QUrl(kFalsePositiveUrl));
}

void ResultsActions::moreInformation(int row)
{
    ResultsTableModel& table = m_window.resultsTable();
    if (row < 0 || row >= table.rowCount())
        return;
    QUrl url(kThreatInformationUrl);
    // Fully encoded, so a "+" or "&" in a threat name stays part of it.
    url.setQuery(QStringLiteral("s=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(table.row(row).record.threatName)),
                 QUrl::StrictMode);
    openWithDesktop(url);
}

} // namespace veridon::ui
