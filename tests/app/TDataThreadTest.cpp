#include "app/QueuedDispatcher.h"
#include "app/TDataState.h"
#include "support/UniqueSharedObject.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace veridon;
using namespace veridon::test;
using namespace std::chrono_literals;

namespace {

// The values a watch reported, in order, from whichever thread reports them.
class Reports
{
public:
    TDataState::Callback callback()
    {
        return [this](const StateValue& value) {
            {
                const std::lock_guard lock(m_mutex);
                m_values.push_back(value);
            }
            m_arrived.notify_all();
        };
    }
    // Waits until `count` values have come (or 5 seconds passed); returns them.
    std::vector<StateValue> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, 5s, [&] { return m_values.size() >= count; });
        return m_values;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<StateValue> m_values;
};

// Long enough for several 5 ms passes of the watcher.
void letTheWatcherPass()
{
    std::this_thread::sleep_for(60ms);
}

} // namespace

TEST(TDataThread, ReportsLaterWritesOfEachType)
{
    Reports text, number, flag;
    UniqueSharedObject object;
    TDataState writer(object.name());
    TDataState watcher(object.name());
    writer.SetString(QStringLiteral("traytomain_inform"), QStringLiteral("before the watch"));
    ASSERT_TRUE(
        watcher.Watch(StateType::String, QStringLiteral("traytomain_inform"), text.callback()));
    ASSERT_TRUE(watcher.Watch(StateType::Integer, QStringLiteral("progress"), number.callback()));
    ASSERT_TRUE(
        watcher.Watch(StateType::Boolean, QStringLiteral("updater_finish"), flag.callback()));
    letTheWatcherPass();
    EXPECT_TRUE(text.waitFor(0).empty()) << "a write before the watch is old news";

    writer.SetString(QStringLiteral("traytomain_inform"), QStringLiteral("scan_computer"));
    writer.write(QStringLiteral("progress"), qint32(-17)); // created after the watch
    writer.SetBool(QStringLiteral("updater_finish"), true);
    writer.SetBool(QStringLiteral("progress"), true); // same name, other type: not watched
    EXPECT_EQ(text.waitFor(1), std::vector<StateValue>({QStringLiteral("scan_computer")}));
    EXPECT_EQ(number.waitFor(1), std::vector<StateValue>({qint32(-17)}));
    EXPECT_EQ(flag.waitFor(1), std::vector<StateValue>({true}));
    letTheWatcherPass();
    EXPECT_EQ(number.waitFor(0).size(), 1u);
}

// The changed flag is all there is: a text written twice is reported twice when
// the watcher looked in between, once when it did not.
TEST(TDataThread, SameTextTwiceIsTwoChangesOnlyIfSeenBetween)
{
    Reports reports;
    UniqueSharedObject object;
    TDataState writer(object.name());
    TDataState watcher(object.name());
    watcher.Watch(StateType::String, QStringLiteral("maintotray_inform"), reports.callback());

    writer.SetString(QStringLiteral("maintotray_inform"), QStringLiteral("end_scan"));
    EXPECT_EQ(reports.waitFor(1).size(), 1u);
    writer.SetString(QStringLiteral("maintotray_inform"), QStringLiteral("end_scan"));
    EXPECT_EQ(reports.waitFor(2).size(), 2u);

    // Two writes while the watcher is busy reporting the first: one change.
    Reports slowReports;
    UniqueSharedObject slowObject;
    TDataState slowWriter(slowObject.name());
    std::mutex gate;
    std::unique_lock closed(gate);
    std::atomic<bool> busy{false};
    TDataState slowWatcher(slowObject.name(), [&](std::function<void()> job) {
        busy = true;
        const std::lock_guard wait(gate); // the dispatcher is busy until the gate opens
        job();
    });
    slowWatcher.Watch(StateType::String, QStringLiteral("v"), slowReports.callback());
    slowWriter.SetString(QStringLiteral("v"), QStringLiteral("first"));
    const QDeadlineTimer patience(5000);
    while (!busy && !patience.hasExpired())
        std::this_thread::sleep_for(1ms);
    slowWriter.SetString(QStringLiteral("v"), QStringLiteral("second"));
    slowWriter.SetString(QStringLiteral("v"), QStringLiteral("third"));
    closed.unlock();
    EXPECT_EQ(slowReports.waitFor(2),
              std::vector<StateValue>({QStringLiteral("first"), QStringLiteral("third")}));
    letTheWatcherPass();
    EXPECT_EQ(slowReports.waitFor(0).size(), 2u);
}

// With the queued dispatcher the callbacks run on the receiver's thread, inside
// its event loop, one at a time.
TEST(TDataThread, QueuedDispatcherRunsCallbacksOnTheLoopsThread)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    UniqueSharedObject object;
    TDataState writer(object.name());
    TDataState watcher(object.name(), queuedDispatcher(&application));
    std::vector<qint32> values;
    bool otherThread = false;
    watcher.Watch(StateType::Integer, QStringLiteral("n"), [&](const StateValue& value) {
        otherThread = otherThread || QThread::currentThread() != application.thread();
        values.push_back(std::get<qint32>(value));
        if (values.size() < 3)
            writer.write(QStringLiteral("n"), qint32(values.back() + 1)); // the next, from here
        else
            application.quit();
    });
    writer.write(QStringLiteral("n"), qint32(1));
    QTimer::singleShot(5000, &application, &QCoreApplication::quit);
    application.exec();
    EXPECT_EQ(values, std::vector<qint32>({1, 2, 3}));
    EXPECT_FALSE(otherThread);
}

// Destroying the state while a report waits in a loop that never runs again
// neither hangs nor calls back afterwards.
TEST(TDataThread, DestroyWithAReportStillQueued)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    UniqueSharedObject object;
    TDataState writer(object.name());
    bool called = false;
    {
        TDataState watcher(object.name(), queuedDispatcher(&application));
        watcher.Watch(StateType::Boolean, QStringLiteral("b"),
                      [&](const StateValue&) { called = true; });
        writer.SetBool(QStringLiteral("b"), true);
        letTheWatcherPass(); // the report is queued; the watcher waits for it
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// Two processes each watch what the other writes: a game of ping-pong.
TEST(TDataThread, TwoProcessesWatchEachOther)
{
    UniqueSharedObject object;
    {
        TDataState creator(object.name()); // both processes find the entries' block
        creator.write(QStringLiteral("ping"), qint32(0));
        creator.write(QStringLiteral("pong"), qint32(0));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TDataState state(object.name());
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        state.Watch(StateType::Integer, QStringLiteral("ping"), [&](const StateValue& value) {
            const qint32 n = std::get<qint32>(value);
            if (n < 0) {
                const std::lock_guard lock(mutex);
                finished = true;
                done.notify_all();
                return;
            }
            state.write(QStringLiteral("pong"), qint32(n * 10));
        });
        state.SetBool(QStringLiteral("ready"), true);
        std::unique_lock lock(mutex);
        const bool ended = done.wait_for(lock, 20s, [&] { return finished; });
        ::_exit(ended ? 0 : 3);
    }
    Reports pongs;
    TDataState state(object.name());
    state.Watch(StateType::Integer, QStringLiteral("pong"), pongs.callback());
    const QDeadlineTimer patience(20000);
    while (!state.GetBool(QStringLiteral("ready"), false) && !patience.hasExpired())
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(state.GetBool(QStringLiteral("ready"), false)) << "the child did not start";
    std::vector<StateValue> expected;
    for (qint32 n = 1; n <= 20; ++n) {
        state.write(QStringLiteral("ping"), n);
        expected.push_back(n * 10);
        ASSERT_EQ(pongs.waitFor(expected.size()), expected);
    }
    state.write(QStringLiteral("ping"), qint32(-1));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
