#pragma once

#include "app/ScanPlan.h"
#include "app/ScanServices.h"
#include "app/TextLookup.h"
#include "engine/session/ResultsModel.h"
#include "engine/session/ScanHost.h"
#include "platform/OwnPaths.h"
#include "remedy/RemovalHost.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace veridon {

class Environment;
class TIgnore;
class TLanguage;
class TSetting;

// What a scan or removal run tells its front end as it goes: the scan
// thread's calls (area, object, progress, detections) and the removal's
// (status, captions, images), with the end of each run. The window applies
// them on its own thread; the command line prints them.
class ScanObserver : public ScanHost, public RemovalHost
{
public:
    // The rows a run adds to and removal marks.
    virtual ResultsModel& results() = 0;
};

// How a scan ended.
struct ScanOutcome
{
    QString failure;             // why the run ended early (a broken archive); empty otherwise
    std::int64_t detections = 0; // the thread's detection count
    qsizetype ignored = 0;       // rows the ignore list took out at the end
    std::int64_t unreadable = 0; // files and folders passed over unread
    QString definitionVersion;
};

// How a removal ended.
struct RemovalSummary
{
    std::vector<std::size_t> remaining; // checked rows whose object is still there
    qsizetype removed = 0;              // rows now marked removed
    QString logPath;                    // the scan log written for the run
};

// The one scan workflow of the window and the command line: a scan planned
// by kind, run to its end, the ignore list applied to its rows; the removal
// of the checked rows and its scan log. Each run blocks its caller (the window
// calls from a thread of its own); stop, pause and resume may come from any
// thread. The statistics (ScanStatistics.h) are the front end's to record, on
// the thread that owns its settings: a run only reads the settings (language,
// the report's head).
class ScanWorkflow
{
public:
    // The settings give the language and take the statistics.
    ScanWorkflow(Environment& environment, const OwnPaths& paths, const TSetting& settings);

    // Starts listing the first folder `plan` scans, so that the listing goes on
    // while the run is being prepared; nothing for a plan without folders.
    // The run given the result in its options takes the walk over.
    static std::shared_ptr<WalkAhead> walkAhead(const ScanPlan& plan, const FileSystem& files);

    // Runs a scan of `plan`; `ignore`, when given, takes its rows out at the
    // end. The first target is walked ahead unless `options` holds that walk.
    ScanOutcome scan(const ScanPlan& plan, ScanOptions options, ScanObserver& observer,
                     const TIgnore* ignore);
    // Removes the checked rows that are not removed yet (quarantining files
    // into `quarantineFolder` unless it is empty) and writes the scan log.
    RemovalSummary remove(const QString& quarantineFolder, ScanObserver& observer);
    // Removal without the progress bar's pauses, for a front end without a bar.
    void leaveOutProgressPauses() { m_services.removal.progressPause = nullptr; }

    // Called before a run is started on another thread: a stop or pause asked
    // for before that run has begun is kept for it rather than lost.
    void expectRun();
    void requestStop();
    void pause();
    void resume();

    // The language's texts for the scan thread's table and the captions.
    TextLookup text() const;

private:
    template <typename Body> void runThread(TSdScanThread& thread, Body&& body);

    Environment& m_environment;
    OwnPaths m_paths;
    const TSetting& m_settings;
    const TLanguage& m_language;
    ScanServices m_services;
    std::mutex m_mutex; // guards m_running and its pause state
    TSdScanThread* m_running = nullptr;
    bool m_paused = false;
    bool m_expecting = false;   // a run is about to begin
    bool m_stopPending = false; // asked for before it began
};

// Takes out the rows whose key (type ";" object) the ignore list holds;
// returns how many.
qsizetype dropIgnoredRows(std::vector<ResultRow>& rows, const TIgnore& ignore);

// The captions of a scan's and a removal's end: the plural text for more
// than one, else the singular, with the number.
QString detectedCaption(const TextLookup& text, qsizetype count);
QString ignoredCaption(const TextLookup& text, qsizetype count);
QString removedCaption(const TextLookup& text, qsizetype count);

} // namespace veridon
