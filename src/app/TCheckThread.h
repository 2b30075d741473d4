#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace veridon {

// What the security analysis found.
struct CheckFindings
{
    bool scanNeeded = false;
    // Security holes the plug-in counted; nothing when there is no plug-in to
    // count them (the page then shows no holes panel, and the analysis goes on).
    std::optional<int> holes;
    int privacyProblems = 0;
};

// The security analysis ("Check Now"): whether a scan is due, the security
// holes of the optional plug-in in the program folder, the privacy problems of
// the privacy analysis. Progress runs 0 to 30 before the holes, 33 to 69 before
// the privacy analysis and 72 to 100 after it, one step per `stepDelay`.
//
// The hooks run on the analysis thread; a window hands them to its own thread.
// Destroy the object only after `finished` has returned, and not from inside a
// hook: the destructor waits for the thread.
class TCheckThread
{
public:
    struct Hooks
    {
        std::function<void(int percent)> progress;
        std::function<void(const CheckFindings&)> finished;
    };

    // `privacyProblems` runs the privacy analysis and gives its count; without
    // one the count is 0.
    TCheckThread(QDateTime lastScan, QString programDir, std::function<int()> privacyProblems = {},
                 std::chrono::milliseconds stepDelay = std::chrono::milliseconds(10));
    ~TCheckThread();
    TCheckThread(const TCheckThread&) = delete;
    TCheckThread& operator=(const TCheckThread&) = delete;

    // Starts the analysis on a thread of its own; `finished` is its last call.
    void start(Hooks hooks);
    // Waits for a started analysis to end.
    void wait();
    // The same analysis on the caller's thread.
    CheckFindings run(const Hooks& hooks = {}) const;

    // At least three whole days between the last scan and now (either way).
    static bool scanNeeded(const QDateTime& lastScan, const QDateTime& now);

private:
    void step(const Hooks& hooks, int percent) const;

    QDateTime m_lastScan;
    QString m_programDir;
    std::function<int()> m_privacyProblems;
    std::chrono::milliseconds m_stepDelay;
    std::thread m_thread;
};

} // namespace veridon
