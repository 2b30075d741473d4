/*
 * Runs the scan lifecycle between the main window, the scan page's process and result views, and
 * the ScanWorker. start, pause, resume and stop answer signals from the window and the process
 * view. scanEnded gathers the worker's outcome once the worker reports a finished scan run. One
 * timer refreshes the elapsed clock every 700 ms. Another checks every 3 s whether an automatic
 * scan should start or be abandoned. The scan state lives on the window as the integers below,
 * while m_kind remembers which kind of scan was last started or abandoned.
 */
#include "ui/ScanFlow.h"

#include "app/ScanStatistics.h"
#include "app/ScanWorkflow.h"
#include "app/TSetting.h"
#include "platform/FileSystem.h"
#include "platform/SystemFigures.h"
#include "ui/AutoScanRule.h"
#include "ui/MainFormCommand.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/ScanProcessView.h"
#include "ui/ScanResultView.h"
#include "ui/ScanWorker.h"
#include "ui/TISMainForm.h"
#include "ui/TSelectVolumeForm.h"

#include <QPushButton>
#include <QTimer>

namespace veridon::ui {
namespace {

// Scan states of the window.
constexpr int kNothing = 0;
// Automatic runs use their own state, 7, so autoScanTick and scanEnded can tell them from a manual
// run.
constexpr int kRunning = 1;
constexpr int kPaused = 2;
constexpr int kEnded = 3;
constexpr int kAutomaticRunning = 7;

} // namespace

ScanFlow::ScanFlow(TISMainForm& window, ScanWorker& worker, const FileSystem& files,
                   TSelectVolumeForm& targetDialog, TSetting& settings, const TIgnore* ignore,
                   SystemFigures& system)
    : QObject(&window), m_window(window), m_worker(worker), m_files(files),
      m_targetDialog(targetDialog), m_settings(settings), m_ignore(ignore), m_system(system),
      m_elapsedTimer(new QTimer(this)), m_autoScanTimer(new QTimer(this))
{
    // tickCount measures from this start; the scan clock takes all its times from it.
    m_ticks.start();
    m_elapsedTimer->setInterval(700);
    connect(m_elapsedTimer, &QTimer::timeout, this, &ScanFlow::elapsedTick);
    m_autoScanTimer->setInterval(3000);
    connect(m_autoScanTimer, &QTimer::timeout, this, &ScanFlow::autoScanTick);
    // The automatic-scan check runs from construction on, whether or not a scan is active.
    m_autoScanTimer->start();

    connect(&window, &TISMainForm::scanRequested, this,
            [this](int kind, const QString& path) { start(ScanKind(kind), path); });
    connect(&window, &TISMainForm::scanStopRequested, this, &ScanFlow::stop);
    connect(&window, &TISMainForm::scanEnded, this, &ScanFlow::scanEnded);
    ScanProcessView* process = window.scanPage()->processView();
    connect(process, &ScanProcessView::pauseRequested, this, &ScanFlow::pause);
    connect(process, &ScanProcessView::resumeRequested, this, &ScanFlow::resume);
    connect(process, &ScanProcessView::stopRequested, this, &ScanFlow::stop);
}

quint32 ScanFlow::tickCount() const
{
    // The elapsed count is truncated to 32 bits.
    return quint32(m_ticks.elapsed());
}

void ScanFlow::start(ScanKind kind, const QString& path)
{
    // A running worker refuses a second scan; AbandonedAutomatic is the kind autoScanTick records
    // and is never started.
    if (m_worker.busy() || kind == ScanKind::AbandonedAutomatic)
        return;
    const UiTexts& texts = m_window.texts();
    QString targets = path;
    if (kind == ScanKind::Custom) {
        m_targetDialog.setWindowTitle(texts.text("SelectScan", QStringLiteral("Scan")));
        if (m_targetDialog.exec() != QDialog::Accepted)
            return; // kind and state stay as they were
        targets = m_targetDialog.selectedTargets();
    }
    // The kind and state change only after a custom target choice was accepted.
    m_kind = kind;
    m_window.setScanState(kind == ScanKind::Automatic ? kAutomaticRunning : kRunning);
    const ScanPlan plan =
        planScan(kind, m_files, targets, {m_settings.AutoScanMethod, m_settings.AutoPath});
    const CaptionText caption = scanCaption(kind);

    // The clock starts at the current tick; pause and resume below shift it so that paused time is
    // not counted.
    m_clock.start(tickCount());
    m_elapsedTimer->start();
    ScanProcessView* process = m_window.scanPage()->processView();
    process->pauseButton()->setVisible(true);
    process->pauseButton()->setEnabled(true);
    process->resumeButton()->setVisible(false);
    process->resumeButton()->setEnabled(true);
    process->stopButton()->setVisible(true);
    process->stopButton()->setEnabled(true);
    // Remove stays disabled while scanning; stop or the scan end enables it again.
    m_window.scanPage()->resultView()->setRemoveEnabled(false);
    process->beginScan(texts.text(caption.key, QLatin1String(caption.text)), plan.targetsText,
                       texts.text("ScanningReady", QStringLiteral("Ready to Scan")));
    process->setElapsed(m_clock.text());
    process->setAnimating(true);

    m_window.navigateTo(TISMainForm::kScanPage);
    m_window.scanPage()->showSubPage(ScanPage::kProcess);
    // The previous results are cleared before the worker starts, so the new scan fills an empty
    // list.
    m_window.resultsTable().clear();

    ScanOptions options;
    options.scanAllFiles = m_settings.ScanAllFiles;
    // The setting is in megabytes: 10 << 20 gives 10485760 bytes.
    options.maxFileSize = std::int64_t(m_settings.ScanMaxFilesize) << 20;
    options.riskLevel = 2;
    options.cookieRiskLevel = 1;
    m_worker.startScan(plan, options, scanThreadPriority(kind, m_settings.ScanPriority));
    m_window.setScanThreadExists(true);

    // The start is recorded in the settings and announced as a statistics change before the
    // running notices go out.
    recordScanStart(m_settings);
    Q_EMIT statisticsChanged();
    setRunning(true);
}

void ScanFlow::pause()
{
    // Nothing happens without a running scan or when it is already paused.
    if (!m_worker.busy() || m_window.scanState() == kPaused)
        return;
    m_worker.workflow().pause();
    ScanProcessView* process = m_window.scanPage()->processView();
    process->pauseButton()->setVisible(false);
    process->pauseButton()->setEnabled(false);
    process->resumeButton()->setVisible(true);
    process->resumeButton()->setEnabled(true);
    // Stop is disabled while paused; stop() resumes first when it is called in that state.
    process->stopButton()->setEnabled(false);
    process->setAnimating(false);
    m_elapsedTimer->stop();
    // The clock stops counting here; resume restarts it from the current tick.
    m_clock.pause(tickCount());
    m_window.setScanState(kPaused);
    setRunning(false);
}

void ScanFlow::resume()
{
    if (!m_worker.busy() || m_window.scanState() != kPaused)
        return;
    m_worker.workflow().resume();
    ScanProcessView* process = m_window.scanPage()->processView();
    process->pauseButton()->setVisible(true);
    process->pauseButton()->setEnabled(true);
    process->resumeButton()->setVisible(false);
    process->resumeButton()->setEnabled(false);
    process->stopButton()->setEnabled(true);
    process->setAnimating(true);
    m_clock.resume(tickCount());
    m_elapsedTimer->start();
    m_window.setScanState(kRunning);
    setRunning(true);
}

void ScanFlow::stop()
{
    if (!m_worker.busy())
        return;
    // A paused scan must run on to see the stop.
    if (m_window.scanState() == kPaused)
        resume();
    // The stop is only requested; the worker ends the run later, which leads to scanEnded.
    m_worker.workflow().requestStop();
    ScanProcessView* process = m_window.scanPage()->processView();
    process->pauseButton()->setVisible(true);
    process->pauseButton()->setEnabled(false);
    process->resumeButton()->setVisible(false);
    process->resumeButton()->setEnabled(true);
    process->stopButton()->setVisible(true);
    process->stopButton()->setEnabled(false);
    // Remove becomes available as soon as a stop is requested, before the scan has ended.
    m_window.scanPage()->resultView()->setRemoveEnabled(true);
}

void ScanFlow::scanEnded()
{
    // An end command while the scan goes on, or after a removal, is no scan end.
    if (!m_worker.finished(ScanWorker::Run::Scan))
        return;
    // The outcome is read before release, since release gives up the worker's run.
    const ScanOutcome outcome = m_worker.scanOutcome();
    m_worker.release();
    m_window.setScanThreadExists(false);

    recordScanEnd(m_settings, outcome.detections);
    // Ignore-listed rows are dropped only at the end; their count is stored in the settings and
    // shown separately.
    const qsizetype ignored = m_ignore ? m_window.resultsTable().dropIgnored(*m_ignore) : 0;
    m_settings.IgnoredCount = ignored;
    Q_EMIT statisticsChanged();

    m_elapsedTimer->stop();
    ScanProcessView* process = m_window.scanPage()->processView();
    process->setAnimating(false);
    process->pauseButton()->setEnabled(false);
    process->resumeButton()->setEnabled(false);
    process->stopButton()->setEnabled(false);
    const bool any = m_window.resultsTable().rowCount() > 0;
    ScanResultView* result = m_window.scanPage()->resultView();
    result->setRemoveEnabled(any);
    result->setSaveReportEnabled(any);

    const TextLookup text = m_worker.workflow().text();
    // A run that could not read its definitions found nothing: it says why
    // rather than claiming a clean result.
    const QString found = outcome.failure.isEmpty()
                              ? detectedCaption(text, outcome.detections - ignored)
                              : outcome.failure;
    result->showScanEnd(found, ignored != 0 ? ignoredCaption(text, ignored) : QString(),
                        process->elapsed());
    m_window.scanPage()->showSubPage(ScanPage::kResult);
    m_system.trimWorkingSet();

    // An abandoned automatic scan has m_kind changed, so it does not bring up the main window.
    if (m_startedBySchedule ||
        (m_kind == ScanKind::Automatic && m_window.scanState() == kAutomaticRunning))
        m_window.runTextCommand(QStringLiteral("show_main_window"));
    m_window.setScanState(kEnded);
    setRunning(false);
}

void ScanFlow::elapsedTick()
{
    // The clock advances to the current tick and the process view shows its text.
    m_clock.tick(tickCount());
    m_window.scanPage()->processView()->setElapsed(m_clock.text());
}

void ScanFlow::setRunning(bool running)
{
    Q_EMIT scanningChanged(running);
    // The tray receives "begin_scan" or "end_scan" together with every running change.
    Q_EMIT trayNotice(running ? QStringLiteral("begin_scan") : QStringLiteral("end_scan"));
}

void ScanFlow::autoScanTick()
{
    AutoScanFacts facts;
    facts.scanState = m_window.scanState();
    facts.scanThreadExists = m_window.scanThreadExists();
    // True only while the last scan started was automatic and the window still shows the automatic
    // running state.
    facts.automaticScanRuns = m_kind == ScanKind::Automatic && facts.scanState == kAutomaticRunning;
    facts.autoScanSetting = m_settings.AutoScan;
    facts.idleMs = m_system.idleMilliseconds();
    facts.lastScan = m_settings.LastScan;
    facts.now = QDateTime::currentDateTime();
    // When the CPU usage cannot be read, processorLoad keeps its default value.
    try {
        // Sampled on every tick, so the load is that of the last few seconds.
        facts.processorLoad = m_system.GetTotalCpuUsage();
    } catch (const CpuUsageError&) {
    }
    switch (autoScanAction(facts)) {
    case AutoScanAction::Start:
        // No automatic scan is posted while the result page shows rows, since start() clears the
        // results table. The scan is posted as a window command instead of being started directly.
        if (!(m_window.currentPage() == TISMainForm::kScanPage &&
              m_window.scanPage()->subPage() == ScanPage::kResult &&
              m_window.resultsTable().rowCount() > 0))
            m_window.postCommand(MainFormCommand::kAutomaticScan);
        break;
    case AutoScanAction::Abandon:
        // Marking the kind as abandoned keeps scanEnded from showing the window and keeps start()
        // from accepting this kind.
        m_kind = ScanKind::AbandonedAutomatic;
        m_worker.workflow().requestStop();
        m_window.showStatusQuietly();
        break;
    case AutoScanAction::None:
        break;
    }
}

} // namespace veridon::ui
