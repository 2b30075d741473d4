/*
 * Drives scan and removal runs for both front ends. Each run builds a TSdScanThread over the
 * shared ScanServices, registers it under the mutex through runThread, runs it on the calling
 * thread and then reads its outcome. Stop, pause and resume reach the registered thread from other
 * threads. Before a run registers, expectRun lets those requests wait in flags that runThread then
 * applies. Removal wraps a ThreatRemover as the removal area of a thread in removal mode, then
 * writes the scan log. Captions pick the singular or plural text by count.
 */
#include "app/ScanWorkflow.h"

#include "app/ScanReport.h"
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "engine/files/WalkAhead.h"
#include "platform/Environment.h"
#include "remedy/ThreatRemover.h"
#include "tools/TLanguage.h"

#include <algorithm>

namespace veridon {
namespace {

// The texts of the scan thread's table that a run looks up.
QHash<QString, QString> threadTexts(const TLanguage& language)
{
    // Only keys with a non-empty translation go in, stored lower-cased; a key the language lacks
    // is simply absent from the table.
    static const char* const kKeys[] = {
        "ScanningFor",   "RunningProcesses", "CriticalAreas",   "FileSystem",   "BrowserObjects",
        "SystemHijacks", "TrackingCookies",  "WindowsRegistry", "RecentActive", "UnwantedPrograms",
    };
    QHash<QString, QString> texts;
    for (const char* key : kKeys) {
        const QString text = language.GetText(QString::fromLatin1(key), QString());
        if (!text.isEmpty())
            texts.insert(QString::fromLatin1(key).toLower(), text);
    }
    return texts;
}

QString countCaption(const TextLookup& text, qsizetype count, const char* singularKey,
                     const char* singular, const char* pluralKey, const char* plural)
{
    // Plural only above one: a count of 0 or 1 takes the singular text, so 0 gives "0 threat
    // detected" with the defaults. Every "%d" in the chosen text becomes the number.
    const bool many = count > 1;
    QString format = text(QString::fromLatin1(many ? pluralKey : singularKey),
                          QString::fromLatin1(many ? plural : singular));
    return format.replace(QLatin1String("%d"), QString::number(count));
}

} // namespace

ScanWorkflow::ScanWorkflow(Environment& environment, const OwnPaths& paths,
                           const TSetting& settings)
    : m_environment(environment), m_paths(paths), m_settings(settings),
      m_language(settings.language()), m_services(makeScanServices(environment, paths))
{
}

TextLookup ScanWorkflow::text() const
{
    return [this](const QString& key, const QString& defaultText) {
        return m_language.GetText(key, defaultText);
    };
}

template <typename Body> void ScanWorkflow::runThread(TSdScanThread& thread, Body&& body)
{
    {
        // Registering the thread and applying carried-over requests share one lock. A stop or
        // pause from another thread is therefore either held in the flags and applied here, or
        // sent to the registered thread.
        std::lock_guard lock(m_mutex);
        m_running = &thread;
        // Without a preceding expectRun a leftover pause flag is discarded; with one, a pause
        // asked for early is carried into this run.
        if (!m_expecting)
            m_paused = false;
        if (m_paused)
            thread.pause();
        if (m_stopPending)
            thread.requestStop();
        // Both flags are consumed, so the next run needs its own expectRun for early requests to
        // be kept.
        m_expecting = false;
        m_stopPending = false;
    }
    body();
    // Clearing the pointer after the body means later stop, pause or resume calls no longer touch
    // this thread object.
    std::lock_guard lock(m_mutex);
    m_running = nullptr;
    m_paused = false;
}

std::shared_ptr<WalkAhead> ScanWorkflow::walkAhead(const ScanPlan& plan, const FileSystem& files)
{
    // A separate scan's one target may be a file; a list ends every folder with ";".
    if (plan.runMode != RunMode::Scan)
        return nullptr;
    // The listing is read when the file search begins. After other areas it
    // would be old by then, and a file changed meanwhile would be looked up
    // in the scan cache under its old time: only a run that begins with the
    // file search walks ahead.
    const auto enabled = TSdScanThread::parseAreas(plan.areasText);
    // Walks ahead only when the file search is on and no area listed before it is; any earlier
    // area switched on rules the walk out.
    if (!enabled[ScanAreas::kUnwantedPrograms] ||
        std::any_of(enabled.begin(), enabled.begin() + ScanAreas::kUnwantedPrograms,
                    [](bool on) { return on; }))
        return nullptr;
    // The first target is the text before the first ";". Without any ";", section returns the
    // whole text, which equals targetsText, so the plan gets no walk; an empty first target gets
    // none either.
    const QString first = plan.targetsText.section(QLatin1Char(';'), 0, 0);
    if (first.isEmpty() || first == plan.targetsText)
        return nullptr;
    // Only an existing directory is walked; a file target or a failed stat gives no walk.
    const std::optional<FileEntry> entry = files.stat(first);
    if (!entry || !entry->isDirectory())
        return nullptr;
    return std::make_shared<WalkAhead>(files, first);
}

ScanOutcome ScanWorkflow::scan(const ScanPlan& plan, ScanOptions options, ScanObserver& observer,
                               const TIgnore* ignore)
{
    // A walk passed in by the caller is kept; otherwise one is started here, and it may be null.
    if (!options.walkAhead)
        options.walkAhead = walkAhead(plan, m_environment.files());
    TSdScanThread::Parameters parameters;
    parameters.areasText = plan.areasText;
    parameters.runMode = plan.runMode;
    // The plan's targets always replace whatever targets the options held.
    options.targets = plan.targetsText;
    parameters.options = options;
    parameters.localisation = threadTexts(m_language);
    TSdScanThread thread(observer, m_environment, parameters, m_services.areas,
                         m_services.readMember, m_services.whiteList, m_services.openCache);
    runThread(thread, [&thread] { thread.run(); });

    ScanOutcome outcome;
    outcome.failure = thread.failure();
    outcome.detections = thread.session().objectsInfected();
    outcome.unreadable = thread.session().unreadableItems();
    outcome.definitionVersion = thread.session().signatures().coreVersion();
    // Ignored rows are dropped only from a run that ended without failure. outcome.detections was
    // read from the session beforehand, so it still counts them.
    if (ignore && outcome.failure.isEmpty())
        outcome.ignored = dropIgnoredRows(observer.results().rows(), *ignore);
    return outcome;
}

RemovalSummary ScanWorkflow::remove(const QString& quarantineFolder, ScanObserver& observer)
{
    // Image index 0 marks a row as removed. It is used both to skip rows here and as the image the
    // remover sets.
    constexpr int kRemovedImage = 0;
    std::vector<ResultRow>& rows = observer.results().rows();
    // Nothing is removed twice.
    for (ResultRow& row : rows)
        if (row.imageIndex == kRemovedImage)
            row.checked = false;

    ThreatRemover::Parameters removal;
    removal.quarantineFolder = quarantineFolder;
    removal.removedImageIndex = kRemovedImage;
    removal.statusText = m_language.GetText(QStringLiteral("Removing"), QStringLiteral("Removing"));
    removal.text = text();
    ThreatRemover remover(m_environment, m_services.removal, observer, removal);
    // The remover gets a copy taken after the unchecking, so it sees the check marks as they stand
    // when the run starts.
    const std::vector<ResultRow> snapshot = rows;

    TSdScanThread::Parameters parameters;
    parameters.runMode = RunMode::Removal;
    ScanAreas areas;
    // The stop check needs the thread, which is built after the areas that capture this pointer.
    // current is set right after construction and before run, so the lambda only dereferences it
    // once it is valid.
    TSdScanThread* current = nullptr;
    areas.removal = [&remover, &snapshot, &current] {
        remover.run(snapshot, [&current] { return current->session().stopRequested(); });
    };
    // The removal thread gets no member reader, white list or cache; only its removal area is
    // filled.
    TSdScanThread thread(observer, m_environment, parameters, areas, nullptr, nullptr, nullptr);
    current = &thread;
    runThread(thread, [&thread] { thread.run(); });

    RemovalSummary outcome;
    // Row positions still present after the remover ran, as the remover reports them.
    outcome.remaining = remover.remainingRows();
    for (ResultRow& row : rows) {
        // The check marks now show what was removed.
        row.checked = row.imageIndex == kRemovedImage;
        // removed counts every row now showing the removed image, including rows removed by
        // earlier runs.
        outcome.removed += row.checked ? 1 : 0;
    }
    // The log covers all rows, removed or not, under a header made at the current time.
    outcome.logPath = writeScanLog(m_paths.stateFolder(), rows,
                                   reportHeader(m_settings, m_environment.shellFolders()), text());
    return outcome;
}

void ScanWorkflow::expectRun()
{
    // Clears any earlier pause or stop, so only requests made after this call carry into the run.
    std::lock_guard lock(m_mutex);
    m_expecting = true;
    m_paused = false;
    m_stopPending = false;
}

void ScanWorkflow::requestStop()
{
    std::lock_guard lock(m_mutex);
    // With no run registered, a stop is kept only while a run is expected; outside that window it
    // is dropped. A kept stop also cancels a pause held for the run.
    if (!m_running) {
        if (m_expecting) {
            m_stopPending = true;
            m_paused = false;
        }
        return;
    }
    // A paused run must move on to see the stop.
    if (m_paused)
        m_running->resume();
    m_paused = false;
    m_running->requestStop();
}

void ScanWorkflow::pause()
{
    std::lock_guard lock(m_mutex);
    if (!m_running) {
        // Before the run, a pause is held only when a run is expected and no stop is pending;
        // otherwise the flag is cleared.
        m_paused = m_expecting && !m_stopPending;
        return;
    }
    // A second pause on a running thread does nothing, so the thread's pause is called once.
    if (!m_paused) {
        m_running->pause();
        m_paused = true;
    }
}

void ScanWorkflow::resume()
{
    std::lock_guard lock(m_mutex);
    if (m_running && m_paused)
        m_running->resume();
    // The flag clears in every case, which also cancels a pause held for an expected run.
    m_paused = false;
}

qsizetype dropIgnoredRows(std::vector<ResultRow>& rows, const TIgnore& ignore)
{
    // One pass that keeps the order: a scan may hold a hundred thousand rows.
    return qsizetype(std::erase_if(rows, [&ignore](const ResultRow& row) {
        // A row's key comes from its record's type and object texts alone.
        return ignore.Contains(TIgnore::keyOf(row.record.typeText, row.record.objectText));
    }));
}

QString detectedCaption(const TextLookup& text, qsizetype count)
{
    // With no translation, a count of 3 gives "3 threats detected" and a count of 1 gives "1
    // threat detected".
    return countCaption(text, count, "ThreatDetected", "%d threat detected", "ThreatsDetected",
                        "%d threats detected");
}

QString ignoredCaption(const TextLookup& text, qsizetype count)
{
    return countCaption(text, count, "ThreatIgnored", "%d threat ignored", "ThreatsIgnored",
                        "%d threats ignored");
}

QString removedCaption(const TextLookup& text, qsizetype count)
{
    return countCaption(text, count, "ThreatRemoved", "%d threat removed", "ThreatsRemoved",
                        "%d threats removed");
}

} // namespace veridon
