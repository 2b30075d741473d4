#pragma once

#include "app/RealTimeCheck.h"
#include "platform/OwnPaths.h"
#include "remedy/FileRemover.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace veridon {

class Environment;
class FolderWatcher;

// How real-time protection acts, from the settings.
struct ProtectionSettings
{
    bool on = false;                       // FileProtectOn
    bool askFirst = true;                  // ProtectLevel "High": the user decides each removal
    bool quarantine = true;                // QuarantineRemove
    std::int64_t maxFileSize = 10LL << 20; // ScanMaxFilesize, in bytes

    bool operator==(const ProtectionSettings&) const = default;
};

// A detected file.
struct ThreatFound
{
    QString path;
    QString threatName;
    QString idCode;
};

// Real-time protection: while on, it watches folder trees (the drives of the
// scanned environment, the download folder) and checks every executable file
// written or moved into them with the file checks of a scan. A detected file
// is quarantined and removed at once, or first offered to the user (askFirst);
// without quarantine a file is removed only when the user asks for it.
//
// Watching never follows a symbolic link, is bounded by a number of folders
// (reported once when reached), and keeps up with folders that are created,
// moved and deleted; a watched tree that disappears is watched again when it
// returns. Everything runs on one thread of its own; the events are called
// there.
class RealTimeProtection
{
public:
    static constexpr int kDefaultMaxFolders = 16384;
    static constexpr int kUnguardedRootPollMs = 1000;

    struct Events
    {
        std::function<void(const QString& path)> analysed;
        std::function<void(const ThreatFound& threat)> askToRemove;
        // `outcome` is nothing when the file was left where it is.
        std::function<void(const ThreatFound& threat, const RemovalOutcome* outcome)> handled;
        std::function<void(const QString& message)> notice;
        // Watching began (its folders are watched) or ended.
        std::function<void(bool watching)> watchingChanged;
    };

    RealTimeProtection(Environment& environment, OwnPaths paths, QStringList roots, Events events,
                       int maxFolders = kDefaultMaxFolders);
    ~RealTimeProtection();
    RealTimeProtection(const RealTimeProtection&) = delete;
    RealTimeProtection& operator=(const RealTimeProtection&) = delete;

    // Any thread: takes new settings; turning protection off ends all watching.
    void apply(const ProtectionSettings& settings);
    // Any thread: the user's answer to askToRemove. The file is checked again
    // first: one that changed meanwhile and is no longer detected stays.
    void answer(const ThreatFound& threat, bool remove);

    // The folders to protect in `environment`: every drive but Z: (the host's
    // whole file system), then the user's download folder.
    static QStringList defaultRoots(const Environment& environment);

private:
    struct Answer
    {
        ThreatFound threat;
        bool remove;
    };

    void run();
    // Under m_mutex; false when the system refuses.
    bool createWatcher();
    void watchRoots();
    void watchTree(const QString& folder, bool checkFiles);
    void guardMissingRoot(const QString& root);
    void lookForUnguardedRoots();
    void handleArrival(const QString& folder);
    void queueFile(const QString& path);
    bool underRoot(const QString& path) const;
    void checkQueued();
    void settle(const Answer& answer);
    void removeThreat(const ThreatFound& threat);
    void notifyOnce(const QString& message);

    Environment& m_environment;
    OwnPaths m_paths;
    QStringList m_roots;
    Events m_events;
    int m_maxFolders;
    RealTimeCheck m_check;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    ProtectionSettings m_requested;
    std::deque<Answer> m_answers;
    bool m_stopping = false;
    std::unique_ptr<FolderWatcher> m_watcher; // changed by the thread alone, under m_mutex

    // The thread's own state.
    ProtectionSettings m_settings;
    QStringList m_missingRoots;
    // Missing roots with no folder above them to watch (a drive's own folder
    // gone): looked for every kUnguardedRootPollMs instead.
    QStringList m_unguardedRoots;
    std::deque<QString> m_queue;
    QSet<QString> m_queued;   // lower-cased
    QSet<QString> m_awaiting; // lower-cased paths offered to the user
    QSet<QString> m_noticed;
    std::thread m_thread;
};

} // namespace veridon
