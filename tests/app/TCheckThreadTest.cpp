/*
 * Tests TCheckThread in three ways. The static scanNeeded rule is checked at the edges of three
 * whole days and with an invalid date. A threaded run uses a fixture library copied into a
 * temporary program directory, with the hole count supplied through an environment variable. A
 * direct run without any library must still reach 100.
 */
#include "app/TCheckThread.h"

#include "platform/SecurityHoles.h"
#include "support/TempDir.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace veridon;
using veridon::test::TempDir;

TEST(TCheckThread, ScanNeededAfterThreeWholeDays)
{
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0, 0));
    // One second short of 259200 seconds is not yet due; exactly 259200 is.
    const std::pair<qint64, bool> cases[] = {
        {0, false},          {3 * 86400 - 1, false},
        {3 * 86400, true},   {-3 * 86400, true}, // a last scan in the future counts the same
        {400 * 86400, true},
    };
    for (const auto& [secondsAgo, needed] : cases)
        EXPECT_EQ(TCheckThread::scanNeeded(now.addSecs(-secondsAgo), now), needed) << secondsAgo;
    // A default-constructed, invalid last-scan time always asks for a scan.
    EXPECT_TRUE(TCheckThread::scanNeeded(QDateTime(), now));
}

TEST(TCheckThread, RunsOnItsOwnThreadWithProgressAndTheThreeFindings)
{
    TempDir program;
    // The environment variable is set before start so the run reports 4 holes.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VERIDON_GAPSCAN_FIXTURE), securityHolesLibrary(program.path())));
    ::setenv("VERIDON_FIXTURE_HOLES", "4", 1);

    std::mutex mutex;
    std::vector<int> progress;
    std::vector<std::thread::id> threads;
    int finishedCalls = 0;
    CheckFindings findings;
    {
        // A last scan one day ago means no scan is needed; the lambda supplies the 6 privacy
        // problems.
        TCheckThread check(
            QDateTime::currentDateTime().addDays(-1), program.path(), [] { return 6; },
            std::chrono::milliseconds(1));
        check.start({[&](int percent) {
                         std::lock_guard lock(mutex);
                         progress.push_back(percent);
                         threads.push_back(std::this_thread::get_id());
                     },
                     [&](const CheckFindings& found) {
                         std::lock_guard lock(mutex);
                         ++finishedCalls;
                         findings = found;
                         threads.push_back(std::this_thread::get_id());
                     }});
        check.wait();
    }
    ::unsetenv("VERIDON_FIXTURE_HOLES");

    // Expected progress: 0 to 30 in steps of 1, then 33 to 69 in steps of 3, then 72 to 100 in
    // steps of 2.
    std::vector<int> expected;
    for (int i = 0; i <= 30; ++i)
        expected.push_back(i);
    for (int i = 1; i <= 13; ++i)
        expected.push_back(30 + 3 * i);
    for (int i = 1; i <= 15; ++i)
        expected.push_back(70 + 2 * i);
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(findings.scanNeeded);
    EXPECT_EQ(findings.holes, 4);
    EXPECT_EQ(findings.privacyProblems, 6);
    // Every progress and finish callback must have run on a thread other than the test's.
    for (const std::thread::id id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(TCheckThread, WithoutThePlugInTheAnalysisGoesOnToTheEnd)
{
    TempDir program;
    std::vector<int> progress;
    // run is called directly with no privacy source and no finish callback, so holes stay unset
    // and privacy problems are 0.
    const CheckFindings findings =
        TCheckThread(QDateTime(QDate(2009, 8, 5), QTime(12, 30, 30)), program.path(), {},
                     std::chrono::milliseconds(0))
            .run({[&](int percent) { progress.push_back(percent); }, {}});
    EXPECT_TRUE(findings.scanNeeded);
    EXPECT_EQ(findings.holes, std::nullopt);
    EXPECT_EQ(findings.privacyProblems, 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
}
