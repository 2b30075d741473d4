#include "engine/session/TSdScanThread.h"

#include "platform/Environment.h"
#include "support/RecordingScanHost.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace veridon;

namespace {

// The thread's own rules need no prefix: the areas here are stand-ins that
// record what they were given.
Environment& noEnvironment()
{
    // This is a function-local static, so every test shares one empty environment, created on
    // first use.
    static const std::unique_ptr<Environment> environment = Environment::openEmpty();
    return *environment;
}

QByteArray emptyMember(const QString& archive, const QString& member)
{
    (void)archive;
    return member == QLatin1String("White.db") ? QByteArray("9-5\n") : QByteArray();
}

struct Fixture
{
    test::RecordingScanHost host;
    QStringList ran;
    // There is one optional extra body per area, indexed from 0. They are empty by default, so
    // areas only record their number.
    std::vector<std::function<void(ScanSession&)>> bodies =
        std::vector<std::function<void(ScanSession&)>>(ScanAreas::kCount);

    ScanAreas areas()
    {
        ScanAreas set;
        for (int k = 0; k < ScanAreas::kCount; ++k)
            set.areas[std::size_t(k)] = [this, k](ScanSession& s) {
                ran.append(QString::number(k + 1));
                if (bodies[std::size_t(k)])
                    bodies[std::size_t(k)](s);
            };
        set.oneTarget = [this](ScanSession&) { ran.append(QStringLiteral("one")); };
        return set;
    }

    // The line transform passed here returns its lines unchanged.
    std::unique_ptr<TSdScanThread> thread(const QString& areasText, RunMode mode = RunMode::Scan,
                                          MemberReader reader = emptyMember)
    {
        TSdScanThread::Parameters p;
        p.areasText = areasText;
        p.runMode = mode;
        return std::make_unique<TSdScanThread>(
            host, noEnvironment(), p, areas(), std::move(reader),
            [](const QStringList& lines) { return lines; }, nullptr);
    }

    // Every area's kAreaDone is expected, in index order, whether it ran or not, followed by one
    // kScanEnded.
    std::vector<std::pair<int, int>> expectedCommands()
    {
        std::vector<std::pair<int, int>> c;
        for (int k = 0; k < ScanAreas::kCount; ++k)
            c.emplace_back(ScanCommand::kAreaDone, k);
        c.emplace_back(ScanCommand::kScanEnded, 0);
        return c;
    }
};

// Only the character '1' switches an area on. In "1x1 10", positions 0, 2 and 4 are on; 'x', ' '
// and '0' are off; position 8 lies past the text and is off.
TEST(TSdScanThread, AreasTextSwitchesOnlyExactOnes)
{
    const auto on = TSdScanThread::parseAreas(QStringLiteral("1x1 10"));
    EXPECT_TRUE(on[0]);
    EXPECT_FALSE(on[1]);
    EXPECT_TRUE(on[2]);
    EXPECT_FALSE(on[3]);
    EXPECT_TRUE(on[4]);
    EXPECT_FALSE(on[5]);
    EXPECT_FALSE(on[8]);
}

// Nine areas run although the text has eleven '1's, so characters beyond the last area are
// ignored. The final progress position is 100.
TEST(TSdScanThread, RunsEnabledAreasInOrderAndPostsEveryAreaMessage)
{
    Fixture f;
    auto t = f.thread(QStringLiteral("11111111111"));
    t->run();
    EXPECT_EQ(f.ran, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(f.host.commands, f.expectedCommands());
    EXPECT_EQ(f.host.areas.first(), "Scan For Running Processes");
    EXPECT_EQ(f.host.areas.last(), "Scan For Unwanted Programs");
    EXPECT_EQ(f.host.positions.back(), 100);
    EXPECT_TRUE(t->failure().isEmpty());

    Fixture custom;
    // Only the ninth character falls inside the areas, so only area 9 runs, yet all nine area
    // messages are still posted.
    custom.thread(QStringLiteral("00000000111"))->run();
    EXPECT_EQ(custom.ran, QStringList({"9"}));
    EXPECT_EQ(custom.host.commands, custom.expectedCommands());
}

TEST(TSdScanThread, HandOverDropsDuplicatesAndWhiteListedObjects)
{
    Fixture f;
    // The second hand-over of C:\a.exe adds no row, even with another check and index. The cookie
    // row is kept, giving two rows and lastInfected 2.
    f.bodies[1] = [](ScanSession& s) {
        s.handOver(Check::kCriticalArea, 0, "Spy", "File", "C:\\a.exe");
        s.handOver(Check::kHash, 3, "Spy", "File", "C:\\a.exe");
        s.handOver(Check::kHash, 4, "Other", "File", "C:\\b.exe"); // id 9-5 is white-listed
        s.handOver(Check::kTrackingCookie, 0, "Tracking Cookies", "Cookies", "C:\\c.txt", {}, true);
    };
    f.thread(QStringLiteral("01000000000"))->run();
    EXPECT_EQ(f.host.rowTexts(), QStringList({"2-1 File C:\\a.exe", "7-1 Cookies C:\\c.txt"}));
    EXPECT_EQ(f.host.results.rows()[0].imageIndex, 2);
    EXPECT_EQ(f.host.results.rows()[1].imageIndex, 1);
    EXPECT_EQ(f.host.lastInfected, 2);
}

// Area 3's body asks to stop, so areas 4 to 9 never run, but their kAreaDone messages are still
// posted.
TEST(TSdScanThread, StopSkipsTheRemainingAreasButKeepsTheirMessages)
{
    Fixture f;
    std::unique_ptr<TSdScanThread> t = f.thread(QStringLiteral("111111111"));
    f.bodies[2] = [&](ScanSession&) { t->requestStop(); };
    t->run();
    EXPECT_EQ(f.ran, QStringList({"1", "2", "3"}));
    EXPECT_EQ(f.host.commands, f.expectedCommands());
}

// A throwing reader aborts the run before any area starts. The exception text becomes failure(),
// and only kScanEnded is posted.
TEST(TSdScanThread, MissingArchiveEndsTheRunBeforeItsFirstArea)
{
    Fixture f;
    auto t = f.thread(QStringLiteral("111111111"), RunMode::Scan,
                      [](const QString& archive, const QString&) -> QByteArray {
                          if (archive == QLatin1String("Addition.def"))
                              throw std::runtime_error("Archive file not found");
                          return {};
                      });
    t->run();
    EXPECT_TRUE(f.ran.isEmpty());
    EXPECT_EQ(f.host.commands, (std::vector<std::pair<int, int>>{{ScanCommand::kScanEnded, 0}}));
    EXPECT_EQ(t->failure(), "Archive file not found");
}

// One-target mode ignores the empty areas text, runs only oneTarget, and posts no area messages.
TEST(TSdScanThread, OneTargetRunPostsNoAreaMessages)
{
    Fixture f;
    f.thread(QString(), RunMode::OneTarget)->run();
    EXPECT_EQ(f.ran, QStringList({"one"}));
    EXPECT_EQ(f.host.commands, (std::vector<std::pair<int, int>>{{ScanCommand::kScanEnded, 0}}));
}

// pause() before start() lets the thread get as far as area 1 at most: stopRequested() is the poll
// that holds it. After 50 ms area 1 may or may not have been entered, hence either value of ran.
// Once resumed, no stop was asked for, so the loop counts all 1000.
TEST(TSdScanThread, PauseHoldsTheThreadAtItsNextPollUntilResumed)
{
    Fixture f;
    std::atomic<int> polled{0};
    std::unique_ptr<TSdScanThread> t = f.thread(QStringLiteral("11"));
    f.bodies[0] = [&](ScanSession& s) {
        for (int i = 0; i < 1000 && !s.stopRequested(); ++i)
            ++polled;
    };
    t->pause();
    t->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(polled.load(), 0);
    EXPECT_TRUE(f.ran.isEmpty() || f.ran == QStringList({"1"}));
    t->resume();
    t->wait();
    EXPECT_EQ(polled.load(), 1000);
    EXPECT_EQ(f.ran, QStringList({"1", "2"}));
}

} // namespace
