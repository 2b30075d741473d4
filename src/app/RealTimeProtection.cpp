/*
 * Watches the roots' folder trees on a thread of its own and passes each executable file written
 * into them to RealTimeCheck. apply, answer and the destructor change the shared state only under
 * m_mutex, then wake both m_wake and the watcher. run() takes that state over, creates or drops
 * the watcher and settles queued answers. It then reads watch events into m_queue and drains the
 * queue through checkQueued. A missing root is guarded by a folders-only watch on the nearest
 * existing folder above it; with no such folder, it is polled from m_unguardedRoots.
 */
#include "app/RealTimeProtection.h"

#include "app/ScanPlan.h"
#include "engine/files/ExecutableNames.h"
#include "platform/Environment.h"
#include "platform/FolderWatcher.h"
#include "platform/PathParts.h"
#include "remedy/StandardRemoval.h"

#include <QDir>
#include <QStandardPaths>
#include <exception>

namespace veridon {
namespace {

// Chops trailing backslashes but never below three characters, so a drive root keeps its own:
// "C:\Data\\" becomes "C:\Data", while "C:\" stays "C:\".
QString withoutClosingSeparator(QString path)
{
    while (path.size() > 3 && path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

// Empty when the parent found is not shorter than `path`, which ends guardMissingRoot's upward
// walk once no higher folder comes out.
QString parentFolder(const QString& path)
{
    const QString parent = withoutClosingSeparator(folderPart(withoutClosingSeparator(path)));
    return parent.size() < path.size() ? parent : QString();
}

} // namespace

// m_check is built from m_paths because `paths` has been moved from by then; m_paths is declared
// before m_check and so is already set.
RealTimeProtection::RealTimeProtection(Environment& environment, OwnPaths paths, QStringList roots,
                                       Events events, int maxFolders)
    : m_environment(environment), m_paths(std::move(paths)), m_events(std::move(events)),
      m_maxFolders(maxFolders), m_check(environment, m_paths)
{
    for (const QString& root : roots)
        m_roots.append(withoutClosingSeparator(root));
    // Started only once every member is built, because run() reads them from its first step.
    m_thread = std::thread([this] { run(); });
}

// The thread may be blocked on m_wake or inside m_watcher->wait, so both are woken. m_stopping is
// set under the lock so the wait predicate cannot miss it. Joining here, before any member is
// destroyed, keeps run() off a dead object; m_check's destructor then flushes the scan cache.
RealTimeProtection::~RealTimeProtection()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_watcher)
            m_watcher->wake();
    }
    m_wake.notify_all();
    m_thread.join();
}

// Leaves out Z:, any drive whose host path has no canonical form (it does not exist on the host)
// and any drive that maps to the host's root "/". Then it adds the download folder in its Windows
// form.
QStringList RealTimeProtection::defaultRoots(const Environment& environment)
{
    const FileSystem& files = environment.files();
    QStringList roots;
    for (const QString& drive : files.logicalDrives()) {
        // Z: is the whole host: far beyond what can be watched, and not the
        // Windows environment.
        if (drive.startsWith(u'Z', Qt::CaseInsensitive))
            continue;
        const QString host = QDir(files.toHostPath(drive)).canonicalPath();
        if (!host.isEmpty() && host != QLatin1String("/"))
            roots.append(drive);
    }
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A download location that is the home folder itself is not added, nor one that toWindowsPath
    // cannot name.
    if (!downloads.isEmpty() && QDir::cleanPath(downloads) != QDir::homePath()) {
        const QString windows = files.toWindowsPath(downloads);
        if (!windows.isEmpty())
            roots.append(windows);
    }
    return roots;
}

// Only the latest settings are kept: run() compares m_requested with its own m_settings, so two
// quick calls may reach it as one change.
void RealTimeProtection::apply(const ProtectionSettings& settings)
{
    {
        const std::lock_guard lock(m_mutex);
        m_requested = settings;
        if (m_watcher)
            m_watcher->wake();
    }
    m_wake.notify_all();
}

// Answers pile up in order; run() takes them all at once and settles each on the protection
// thread, not on the caller's.
void RealTimeProtection::answer(const ThreatFound& threat, bool remove)
{
    {
        const std::lock_guard lock(m_mutex);
        m_answers.push_back({threat, remove});
        if (m_watcher)
            m_watcher->wake();
    }
    m_wake.notify_all();
}

void RealTimeProtection::run()
{
    for (;;) {
        std::deque<Answer> answers;
        bool start = false;
        bool stopped = false;
        {
            std::unique_lock lock(m_mutex);
            // Having a watcher satisfies the predicate, so while watching the thread passes
            // straight on to m_watcher->wait. Without one it blocks here until settings change, an
            // answer arrives or stopping begins.
            m_wake.wait(lock, [this] {
                return m_stopping || m_watcher || !m_answers.empty() || m_requested != m_settings;
            });
            if (m_stopping)
                return;
            // Swapping takes every pending answer in one step and leaves m_answers empty for new
            // ones while the lock is released.
            answers.swap(m_answers);
            const bool changed = m_requested != m_settings;
            m_settings = m_requested;
            // Turning off drops the watcher together with every queued file, so files still in
            // m_queue are never checked.
            if (!m_settings.on && m_watcher) {
                m_watcher.reset(); // ends every watch
                m_queue.clear();
                m_queued.clear();
                stopped = true;
            }
            // A watcher the system refused is asked for again at the next change only.
            start = m_settings.on && !m_watcher && changed && createWatcher();
        }
        // Done outside the lock, so apply and answer are not held up by the tree walks;
        // watchingChanged(true) comes only after every root has been added.
        if (start) {
            watchRoots();
            if (m_events.watchingChanged)
                m_events.watchingChanged(true);
        }
        // Events are sent with m_mutex released, so a handler may call apply or answer without
        // deadlocking on it.
        if (stopped && m_events.watchingChanged)
            m_events.watchingChanged(false);
        // Answers are settled even when no watcher exists, so a user's decision is still carried
        // out after protection was turned off.
        for (const Answer& answer : answers)
            settle(answer);
        if (!m_watcher)
            continue;
        // Zero when files are already queued (watchRoots above may queue some), so events are only
        // collected before those files are checked. kUnguardedRootPollMs while some root must be
        // polled, and -1 otherwise.
        const int timeout =
            !m_queue.empty() ? 0 : (m_unguardedRoots.isEmpty() ? -1 : kUnguardedRootPollMs);
        for (const FolderWatcher::Event& event : m_watcher->wait(timeout)) {
            switch (event.kind) {
            case FolderWatcher::Event::Kind::FileWritten:
                // A guard folder above a missing root yields file events too; they count only
                // where that folder is itself under a root.
                if (hasExecutableExtension(namePart(event.path)) && underRoot(event.path))
                    queueFile(event.path);
                break;
            case FolderWatcher::Event::Kind::FolderArrived:
                handleArrival(event.path);
                break;
            // Only a root that leaves needs action; a subfolder that leaves takes none.
            case FolderWatcher::Event::Kind::FolderLeft:
                if (m_roots.contains(event.path, Qt::CaseInsensitive))
                    guardMissingRoot(event.path);
                break;
            // watchRoots also rebuilds the missing and unguarded root lists from scratch, and
            // skips trees already watched.
            case FolderWatcher::Event::Kind::Lost:
                // Folders created meanwhile are watched again; files written
                // meanwhile wait for the next scan.
                watchRoots();
                break;
            }
        }
        // Polls the unguarded roots, then checks everything this turn queued before waiting again.
        lookForUnguardedRoots();
        checkQueued();
    }
}

// Called under m_mutex because other threads read m_watcher to wake it. A new watcher clears
// m_noticed, so limits and failures are reported again for it.
bool RealTimeProtection::createWatcher()
{
    try {
        m_watcher = createFolderWatcher(m_environment.files(), m_maxFolders);
    } catch (const std::exception& e) {
        notifyOnce(QString::fromUtf8(e.what()));
        return false;
    }
    m_noticed.clear();
    return true;
}

// Starting a watch checks no file already present: watchTree runs with checkFiles false, and only
// trees that arrive or return later get their files checked.
void RealTimeProtection::watchRoots()
{
    m_missingRoots.clear();
    m_unguardedRoots.clear();
    for (const QString& root : m_roots) {
        if (m_environment.files().stat(root).has_value())
            watchTree(root, false);
        else
            guardMissingRoot(root);
    }
}

// Walks up from the root's parent, trying a folders-only watch at each level, and stops at the
// first level that is added, already watched or reported full. Example: with "D:\Work\Out" missing
// and "D:\Work" present, "D:\Work" is watched for folders, and its FolderArrived event later
// brings the root back through handleArrival.
void RealTimeProtection::guardMissingRoot(const QString& root)
{
    if (!m_missingRoots.contains(root, Qt::CaseInsensitive))
        m_missingRoots.append(root);
    // The nearest folder above it that exists tells when it comes back.
    bool guarded = false;
    for (QString parent = parentFolder(root); !parent.isEmpty() && !guarded;
         parent = parentFolder(parent)) {
        const FolderWatcher::AddResult result =
            m_watcher->add(parent, FolderWatcher::Interest::FoldersOnly);
        guarded = result == FolderWatcher::AddResult::Added ||
                  result == FolderWatcher::AddResult::AlreadyWatched ||
                  result == FolderWatcher::AddResult::Full;
    }
    if (!guarded && !m_unguardedRoots.contains(root, Qt::CaseInsensitive))
        m_unguardedRoots.append(root);
    // It may have come back before that guard was set.
    if (m_environment.files().stat(root).has_value()) {
        m_missingRoots.removeAll(root);
        m_unguardedRoots.removeAll(root);
        watchTree(root, true);
    }
}

// Iterates over a copy because found roots are removed from m_unguardedRoots inside the loop;
// roots still absent wait for the next poll.
void RealTimeProtection::lookForUnguardedRoots()
{
    const QStringList unguarded = m_unguardedRoots;
    for (const QString& root : unguarded) {
        if (!m_environment.files().stat(root).has_value())
            continue;
        m_unguardedRoots.removeAll(root);
        m_missingRoots.removeAll(root);
        // Files may have been written into it before its watch was set.
        watchTree(root, true);
    }
}

// An arrived folder under a root gets its whole tree watched and checked. Otherwise it may lie
// above missing roots: each missing root inside it that exists now is watched. For example,
// "E:\Data" arriving brings back the root "E:\Data\Work".
void RealTimeProtection::handleArrival(const QString& folder)
{
    if (underRoot(folder)) {
        m_missingRoots.removeAll(folder);
        m_unguardedRoots.removeAll(folder);
        // Files may have been written into it before its watch was set.
        watchTree(folder, true);
        return;
    }
    // A copy, because roots are removed from m_missingRoots while looping.
    const QStringList missing = m_missingRoots;
    for (const QString& root : missing) {
        if (isUnderFolder(root, folder) && m_environment.files().stat(root).has_value()) {
            m_missingRoots.removeAll(root);
            watchTree(root, true);
        }
    }
}

// Breadth-first over a deque: each folder is added for content and listed for subfolders and, with
// checkFiles, for executables to queue. An already-watched folder ends its branch unless
// checkFiles asks for it to be listed again. A full watcher stops the whole walk after one notice;
// a folder that fails or is not a folder is skipped together with its subtree.
void RealTimeProtection::watchTree(const QString& top, bool checkFiles)
{
    const FileSystem& files = m_environment.files();
    std::deque<QString> folders{withoutClosingSeparator(top)};
    while (!folders.empty()) {
        const QString folder = folders.front();
        folders.pop_front();
        switch (m_watcher->add(folder, FolderWatcher::Interest::Content)) {
        case FolderWatcher::AddResult::Added:
            break;
        case FolderWatcher::AddResult::AlreadyWatched:
            if (!checkFiles)
                continue; // its tree is watched already
            break;
        case FolderWatcher::AddResult::Full:
            notifyOnce(QStringLiteral("Real-time protection watches at most %1 folders; "
                                      "folders beyond them are not watched.")
                           .arg(m_watcher->maxFolders()));
            return;
        case FolderWatcher::AddResult::NotAFolder:
        case FolderWatcher::AddResult::Failed:
            continue;
        }
        // A drive root keeps its backslash from withoutClosingSeparator, so "C:\" plus "Users"
        // gives "C:\Users" with no doubled separator.
        const QString prefix = folder.endsWith(u'\\') ? folder : folder + u'\\';
        files.list(folder, [&](const FileEntry& entry) {
            if (entry.isLink || entry.isSpecial)
                return true; // never followed, never checked
            if (entry.isDirectory())
                folders.push_back(prefix + entry.name);
            else if (checkFiles && hasExecutableExtension(entry.name))
                queueFile(prefix + entry.name);
            return true;
        });
    }
}

bool RealTimeProtection::underRoot(const QString& path) const
{
    for (const QString& root : m_roots) {
        if (isUnderFolder(path, root))
            return true;
    }
    return false;
}

// Keys are lower-cased, so "C:\A.EXE" and "c:\a.exe" are queued once under the first spelling,
// however often the file is written before the check.
void RealTimeProtection::queueFile(const QString& path)
{
    const QString key = path.toLower();
    if (m_queued.contains(key))
        return;
    m_queued.insert(key);
    m_queue.push_back(path);
}

// Drains the queue in order, then flushes the scan cache once for the whole burst rather than
// after each file.
void RealTimeProtection::checkQueued()
{
    while (!m_queue.empty()) {
        const QString path = m_queue.front();
        m_queue.pop_front();
        // The key is dropped before the check, so m_queued keeps mirroring m_queue and a later
        // write can queue the path anew.
        m_queued.remove(path.toLower());
        const RealTimeCheck::Result result = m_check.check(path, m_settings.maxFileSize);
        // Without definitions the file is dropped unreported; the notice goes out once for each
        // distinct failure text.
        if (result.verdict == RealTimeCheck::Verdict::NoDefinitions) {
            notifyOnce(QStringLiteral("Real-time protection cannot load its definitions: %1")
                           .arg(m_check.definitionFailure()));
            continue;
        }
        if (result.verdict == RealTimeCheck::Verdict::NotChecked)
            continue;
        if (m_events.analysed)
            m_events.analysed(path);
        if (result.verdict != RealTimeCheck::Verdict::Detected)
            continue;
        const ThreatFound threat{path, result.detection->threatName, result.detection->idCode};
        // With askFirst a path is offered once until its answer is settled, and nothing is sent if
        // askToRemove is unset. Without askFirst, quarantine removes the file at once; otherwise
        // the file is only reported as left in place.
        if (m_settings.askFirst) {
            if (!m_awaiting.contains(path.toLower()) && m_events.askToRemove) {
                m_awaiting.insert(path.toLower());
                m_events.askToRemove(threat);
            }
        } else if (m_settings.quarantine) {
            removeThreat(threat);
        } else if (m_events.handled) {
            m_events.handled(threat, nullptr);
        }
    }
    m_check.flush();
}

// Clears m_awaiting first so a later detection may ask again. The file is removed only if it is
// still detected now, under the name and id of that new detection; a file that is gone, clean or
// unchecked is reported as left.
void RealTimeProtection::settle(const Answer& answer)
{
    m_awaiting.remove(answer.threat.path.toLower());
    if (!answer.remove) {
        if (m_events.handled)
            m_events.handled(answer.threat, nullptr);
        return;
    }
    const RealTimeCheck::Result again = m_check.check(answer.threat.path, m_settings.maxFileSize);
    // Flushed here because settle runs outside a checkQueued burst.
    m_check.flush();
    if (again.verdict != RealTimeCheck::Verdict::Detected) {
        if (m_events.handled)
            m_events.handled(answer.threat, nullptr);
        return;
    }
    removeThreat({answer.threat.path, again.detection->threatName, again.detection->idCode});
}

// With quarantine off, quarantineFolder gives an empty folder. The outcome pointer refers to a
// local vector and is valid only during the handled call.
void RealTimeProtection::removeThreat(const ThreatFound& threat)
{
    const RemovalServices services = standardRemovalServices(m_environment);
    FileRemover remover(m_environment, services,
                        quarantineFolder(m_settings.quarantine, m_paths.stateFolder()));
    const std::vector<RemovalOutcome> outcomes =
        remover.removeFiles({{threat.path, threat.threatName}});
    if (m_events.handled)
        m_events.handled(threat, outcomes.empty() ? nullptr : &outcomes.front());
}

// Deduplicated by exact text, so definition failures with different reasons are each reported
// once.
void RealTimeProtection::notifyOnce(const QString& message)
{
    if (m_noticed.contains(message))
        return;
    m_noticed.insert(message);
    if (m_events.notice)
        m_events.notice(message);
}

} // namespace veridon
