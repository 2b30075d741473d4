/*
 * Runs the security analysis either on the caller's thread (run) or on a thread of its own
 * (start). It reports progress through hooks in three phases separated by the hole count and the
 * privacy check. Only start keeps a thread, so wait and the destructor matter only after start.
 */
#include "app/TCheckThread.h"

#include "platform/SecurityHoles.h"

#include <cstdlib>

namespace veridon {

TCheckThread::TCheckThread(QDateTime lastScan, QString programDir,
                           std::function<int()> privacyProblems,
                           std::chrono::milliseconds stepDelay)
    : m_lastScan(std::move(lastScan)), m_programDir(std::move(programDir)),
      m_privacyProblems(std::move(privacyProblems)), m_stepDelay(stepDelay)
{
}

TCheckThread::~TCheckThread()
{
    // Joining here keeps this alive for the thread's lambda, which captures this.
    wait();
}

void TCheckThread::start(Hooks hooks)
{
    // The earlier thread must be joined first, because assigning to a joinable std::thread calls
    // std::terminate.
    wait();
    m_thread = std::thread([this, hooks = std::move(hooks)] {
        // run gets no finished hook, and the thread calls finished itself after run returns. This
        // way finished runs exactly once whether the analysis is started or run directly.
        const CheckFindings findings = run(Hooks{hooks.progress, {}});
        if (hooks.finished)
            hooks.finished(findings);
    });
}

void TCheckThread::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool TCheckThread::scanNeeded(const QDateTime& lastScan, const QDateTime& now)
{
    constexpr qint64 kDay = 86400;
    // Whole days, found by integer division. For example, 259199 s is 2 days, so no scan is due,
    // while 259200 s is 3 days, so one is. A last scan that was never recorded (invalid) always
    // makes a scan due.
    return !lastScan.isValid() || std::llabs(lastScan.secsTo(now)) / kDay >= 3;
}

void TCheckThread::step(const Hooks& hooks, int percent) const
{
    if (hooks.progress)
        hooks.progress(percent);
    if (m_stepDelay.count() > 0)
        std::this_thread::sleep_for(m_stepDelay);
}

CheckFindings TCheckThread::run(const Hooks& hooks) const
{
    CheckFindings findings;
    findings.scanNeeded = scanNeeded(m_lastScan, QDateTime::currentDateTime());
    // Progress steps go 0..30 (31 steps), then 33..69 by 3 (13 steps), then 72..100 by 2 (15
    // steps). The last step is exactly 100.
    for (int i = 0; i <= 30; ++i)
        step(hooks, i);
    findings.holes = countSecurityHoles(m_programDir);
    for (int i = 1; i <= 13; ++i)
        step(hooks, 30 + 3 * i);
    if (m_privacyProblems)
        findings.privacyProblems = m_privacyProblems();
    for (int i = 1; i <= 15; ++i)
        step(hooks, 70 + 2 * i);
    if (hooks.finished)
        hooks.finished(findings);
    return findings;
}

} // namespace veridon
