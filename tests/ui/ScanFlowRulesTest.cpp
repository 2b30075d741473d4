// The elapsed-time count and the auto-scan timer's decision, without a window.
#include "ui/AutoScanRule.h"
#include "ui/ElapsedClock.h"

#include <gtest/gtest.h>

using namespace veridon::ui;

namespace {

TEST(ElapsedClock, CountsSecondsOfRunningTimeOnly)
{
    ElapsedClock clock;
    clock.start(1000);
    // Ticks every 700 ms from 1700 to 7600; 7000 ms of running time passes by the last counted
    // second, giving 7.
    for (quint32 now = 1700; now <= 1000 + 7000; now += 700)
        clock.tick(now);
    EXPECT_EQ(clock.seconds(), 7);
    EXPECT_EQ(clock.text(), QStringLiteral("00:00:07"));

    // A minute paused adds nothing.
    clock.pause(8000);
    clock.resume(68000);
    for (quint32 now = 68700; now <= 68000 + 3500; now += 700)
        clock.tick(now);
    // After the pause, ticks from 68700 to 71500 add 3.5 s of running time, so 10.5 s in all. Only
    // whole seconds count, giving 10.
    EXPECT_EQ(clock.seconds(), 10);
}

TEST(ElapsedClock, MakesUpAStallOverLaterTicksAndSurvivesTheCounterWrapping)
{
    ElapsedClock clock;
    // 0xFFFFF000 is 4096 ms below 2^32, so start + 5000 wraps to 904 as a quint32. The clock must
    // take differences modulo 2^32.
    const quint32 start = 0xFFFFF000u; // the 32-bit counter wraps 4 s in
    clock.start(start);
    clock.tick(start + 5000); // a five-second stall: one second per tick
    EXPECT_EQ(clock.seconds(), 1);
    for (quint32 step = 1; step <= 10; ++step)
        clock.tick(start + 5000 + step * 700);
    EXPECT_EQ(clock.seconds(), 11); // 12 s have passed
    EXPECT_EQ(clock.text(), QStringLiteral("00:00:11"));

    ElapsedClock longRun;
    longRun.start(0);
    // 3,725,700 ms is 3725 whole seconds, which is 1 h 2 min 5 s. Each tick is shorter than a
    // second, so the per-tick limit never holds the count back.
    for (quint32 now = 700; now <= 3'725'700; now += 700)
        longRun.tick(now);
    EXPECT_EQ(longRun.text(), QStringLiteral("01:02:05"));
}

// Every start condition holds by the narrowest margin here: the last scan is one second over a day
// old, idle time is 1 ms over five minutes, and the load is 29. Each case then moves one field to
// its boundary.
AutoScanFacts idleDay()
{
    AutoScanFacts facts;
    facts.now = QDateTime(QDate(2024, 3, 10), QTime(12, 0));
    facts.lastScan = facts.now.addSecs(-86'401);
    facts.idleMs = 300'001;
    facts.processorLoad = 29;
    return facts;
}

TEST(AutoScanRule, StartsOnlyWhenEveryConditionHolds)
{
    struct Case
    {
        const char* what;
        void (*change)(AutoScanFacts&);
        AutoScanAction expected;
    };
    // The limits are strict: exactly 300,000 ms idle, exactly 86,400 s since the last scan, or a
    // load of 30 all block the start. A last scan more than a day ahead still starts one.
    const Case cases[] = {
        {"all hold", [](AutoScanFacts&) {}, AutoScanAction::Start},
        {"never scanned", [](AutoScanFacts& f) { f.lastScan = {}; }, AutoScanAction::Start},
        {"last scan in the future by more than a day",
         [](AutoScanFacts& f) { f.lastScan = f.now.addSecs(86'401); }, AutoScanAction::Start},
        {"results on the page", [](AutoScanFacts& f) { f.scanState = 3; }, AutoScanAction::None},
        {"idle scans off", [](AutoScanFacts& f) { f.autoScanSetting = 0; }, AutoScanAction::None},
        {"scans off", [](AutoScanFacts& f) { f.autoScanSetting = 2; }, AutoScanAction::None},
        {"five minutes exactly", [](AutoScanFacts& f) { f.idleMs = 300'000; },
         AutoScanAction::None},
        {"idle time unknown", [](AutoScanFacts& f) { f.idleMs.reset(); }, AutoScanAction::None},
        {"a day exactly", [](AutoScanFacts& f) { f.lastScan = f.now.addSecs(-86'400); },
         AutoScanAction::None},
        {"busy", [](AutoScanFacts& f) { f.processorLoad = 30; }, AutoScanAction::None},
        {"load unknown", [](AutoScanFacts& f) { f.processorLoad.reset(); }, AutoScanAction::None},
        {"a removal runs", [](AutoScanFacts& f) { f.scanThreadExists = true; },
         AutoScanAction::None},
    };
    for (const Case& c : cases) {
        AutoScanFacts facts = idleDay();
        c.change(facts);
        EXPECT_EQ(autoScanAction(facts), c.expected) << c.what;
    }
}

TEST(AutoScanRule, AbandonsARunningAutomaticScanWhenTheUserIsBack)
{
    AutoScanFacts facts = idleDay();
    facts.scanState = 7;
    facts.scanThreadExists = true;
    facts.automaticScanRuns = true;
    facts.idleMs = 299'999;
    // An automatic scan is running and idle time has dropped to 1 ms below five minutes, so the
    // rule abandons the scan.
    EXPECT_EQ(autoScanAction(facts), AutoScanAction::Abandon);
    facts.idleMs = 400'000; // still away: the scan goes on
    EXPECT_EQ(autoScanAction(facts), AutoScanAction::None);
    facts.idleMs = 10;
    facts.automaticScanRuns = false; // a scan the user started is never abandoned
    EXPECT_EQ(autoScanAction(facts), AutoScanAction::None);
}

} // namespace
