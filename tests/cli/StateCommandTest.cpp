/*
 * Tests the "state" subcommand, which reads and writes typed, named values in a shared object, and
 * compares its results with the TDataState class that programs use. Each test gets a fresh
 * UniqueSharedObject and runs the executable with "--object" and that object's name. Exit 0 means
 * success, 1 means a value is absent, and 2 means bad usage or a failure, reported as one prefixed
 * error line. The watch tests connect both directions: the command prints values that a writer
 * sets, and a program's Watch callback receives values that the command sets.
 */
#include "app/TDataState.h"
#include "support/QtPrinting.h"
#include "support/UniqueSharedObject.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

using namespace veridon;
using namespace veridon::test;

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Also requires a normal exit, so a crash of the child fails the test even if its exit code
// happens to match.
Outcome state(const UniqueSharedObject& object, const QStringList& arguments)
{
    QProcess scan;
    scan.start(VERIDON_SCAN_EXE,
               QStringList({QStringLiteral("state"), QStringLiteral("--object"), object.name()}) +
                   arguments);
    EXPECT_TRUE(scan.waitForFinished(30000));
    EXPECT_EQ(scan.exitStatus(), QProcess::NormalExit);
    return {scan.exitCode(), QString::fromLocal8Bit(scan.readAllStandardOutput()),
            QString::fromLocal8Bit(scan.readAllStandardError())};
}

// Reads lines of a running child until `count` have come or time runs out.
QStringList readLines(QProcess& child, int count, int milliseconds = 10000)
{
    QStringList lines;
    const QDeadlineTimer patience(milliseconds);
    while (lines.size() < count && !patience.hasExpired()) {
        // When nothing is buffered, it waits only for the remaining time. A wait that returns
        // false stops reading early, so the result may hold fewer than count lines.
        if (!child.canReadLine() && !child.waitForReadyRead(int(patience.remainingTime())))
            break;
        while (child.canReadLine())
            lines << QString::fromLocal8Bit(child.readLine()).chopped(1);
    }
    return lines;
}

} // namespace

TEST(StateCommand, SetThenGetEachType)
{
    struct Case
    {
        const char* type;
        const char* value;
        const char* printed;
    };
    // Each case sets a value and then gets it back. Booleans accept "0" and "1" but print them as
    // false and true, and the integer case includes the 32-bit minimum.
    const Case cases[] = {
        {"string", "C:\\some folder\\a file.exe", "C:\\some folder\\a file.exe"},
        {"string", "\xc3\xa9t\xc3\xa9 \xd0\x96", "\xc3\xa9t\xc3\xa9 \xd0\x96"},
        {"string", "", ""},
        {"integer", "-2147483648", "-2147483648"},
        {"integer", "42", "42"},
        {"boolean", "true", "true"},
        {"boolean", "0", "false"},
        {"boolean", "1", "true"},
        {"boolean", "false", "false"},
    };
    UniqueSharedObject object;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        const Outcome set = state(object, {"set", c.type, "value", QString::fromUtf8(c.value)});
        EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
        EXPECT_TRUE(set.out.isEmpty());
        const Outcome get = state(object, {"get", c.type, "value"});
        EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
        EXPECT_EQ(get.out, QString::fromUtf8(c.printed) + u'\n');
    }
    // What the command line wrote, a program reads.
    TDataState reader(object.name());
    // Every case reused the name "value", yet a string, a boolean and an integer can all be read
    // back, so entries are kept per type and name. Only the last set of each type remains: the
    // empty string cases[2], false and 42.
    EXPECT_EQ(reader.GetString(QStringLiteral("value"), {}), QString::fromUtf8(cases[2].value));
    // The default passed here is true, so reading false proves a stored boolean was found.
    EXPECT_FALSE(reader.GetBool(QStringLiteral("value"), true));
    EXPECT_EQ(reader.GetInteger(QStringLiteral("value"), 0), 42);
}

TEST(StateCommand, GetOfAMissingValueExitsOne)
{
    UniqueSharedObject object;
    EXPECT_EQ(state(object, {"set", "string", "here", "x"}).exitCode, 0);
    for (const QStringList& arguments :
         {QStringList{"get", "string", "absent"}, QStringList{"get", "boolean", "here"}}) {
        const Outcome get = state(object, arguments);
        EXPECT_EQ(get.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(get.out.isEmpty());
        EXPECT_TRUE(get.err.isEmpty());
    }
}

TEST(StateCommand, ErrorsExitTwoWithOneLine)
{
    // The cases are: no arguments, dump with an extra argument, get without a name, an unknown
    // type, a miscapitalised type, an integer with trailing text, an integer one past the 32-bit
    // maximum, a non-boolean word, set without a value, watch without a name, and an unknown
    // subcommand.
    const QStringList cases[] = {
        {},
        {"dump", "extra"},
        {"get", "string"},
        {"get", "double", "x"},
        {"get", "String", "x"},
        {"set", "integer", "x", "12x"},
        {"set", "integer", "x", "2147483648"},
        {"set", "boolean", "x", "yes"},
        {"set", "string", "x"},
        {"watch", "integer"},
        {"remove", "string", "x"},
    };
    UniqueSharedObject object;
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome run = state(object, arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("veridon-scan: "))) << run.err.toStdString();
    }
    // Reading the object afterwards shows that no refused set left an entry behind.
    TDataState reader(object.name());
    EXPECT_TRUE(reader.entries().empty()) << "a refused set wrote something";
}

TEST(StateCommand, DumpListsEveryEntryOnItsLine)
{
    UniqueSharedObject object;
    {
        // The writer lives in its own scope, which ends before the command runs.
        TDataState writer(object.name());
        writer.SetString(QStringLiteral("maintotray_inform"), QStringLiteral("main_run"));
        writer.SetBool(QStringLiteral("orvel_running"), true);
        // write with a qint32 stores an integer entry, which dump lists with the type "integer".
        writer.write(QStringLiteral("count"), qint32(-3));
        writer.SetString(QStringLiteral("two\nlines"), QStringLiteral("a\tb\r\n"));
    }
    const Outcome dump = state(object, {"dump"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    // Dump prints the type, name and value separated by tabs, in the order they were written.
    // Tabs, CR and LF inside names or values appear as \x escapes, so each entry stays on one
    // line.
    EXPECT_EQ(dump.out, QStringLiteral("string\tmaintotray_inform\tmain_run\n"
                                       "boolean\torvel_running\ttrue\n"
                                       "integer\tcount\t-3\n"
                                       "string\ttwo\\x0alines\ta\\x09b\\x0d\\x0a\n"));
}

TEST(StateCommand, FullBlockRefusesANewName)
{
    UniqueSharedObject object;
    {
        TDataState writer(object.name());
        // After 99 distinct names have been written, a new name is refused as full, while
        // overwriting the existing "v5" is still allowed.
        for (int i = 0; i < 99; ++i)
            writer.write(QStringLiteral("v%1").arg(i), qint32(i));
    }
    const Outcome set = state(object, {"set", "string", "one more", "x"});
    EXPECT_EQ(set.exitCode, 2);
    EXPECT_TRUE(set.err.contains(QStringLiteral("full"))) << set.err.toStdString();
    EXPECT_EQ(state(object, {"set", "integer", "v5", "55"}).exitCode, 0);
    EXPECT_EQ(state(object, {"get", "integer", "v5"}).out, QStringLiteral("55\n"));
}

TEST(StateCommand, RefusedBlockIsTheOpenFailure)
{
    UniqueSharedObject object;
    {
        // The owner only creates the block, then goes out of scope before the permissions change.
        TDataState owner(object.name());
    }
    ::chmod(object.hostPath().toLocal8Bit(), 0606);
    for (const QStringList& arguments : {QStringList{"dump"}, QStringList{"get", "string", "x"},
                                         QStringList{"watch", "string", "x"}}) {
        const Outcome run = state(object, arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, QStringLiteral("veridon-scan: Open fail!status:=13\n"));
    }
}

// `watch` prints each value another program writes, until SIGINT or SIGTERM
// ends it cleanly.
TEST(StateCommand, WatchPrintsEachNewValueUntilStopped)
{
    // Runs the whole scenario once per signal, each time with a fresh object.
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        UniqueSharedObject object;
        TDataState writer(object.name());
        writer.SetString(QStringLiteral("protect_lastscanned"), QStringLiteral("old"));
        QProcess watch;
        watch.start(VERIDON_SCAN_EXE,
                    {"state", "--object", object.name(), "watch", "string", "protect_lastscanned"});
        ASSERT_TRUE(watch.waitForStarted());
        // Probes until the watch answers, then lets the last probes arrive.
        QStringList probes;
        // Writes "probe" up to 100 times, allowing 200 ms each, until the watch prints something.
        // The child may not be watching yet when the first write happens.
        for (int i = 0; i < 100 && probes.isEmpty(); ++i) {
            writer.SetString(QStringLiteral("protect_lastscanned"), QStringLiteral("probe"));
            probes = readLines(watch, 1, 200);
        }
        ASSERT_FALSE(probes.isEmpty()) << "the watch never answered";
        // Collects any late probe lines for 300 ms so they are not mistaken for the values that
        // follow. Every collected line must be "probe".
        probes += readLines(watch, 100, 300);
        EXPECT_EQ(probes.count(QStringLiteral("probe")), probes.size());

        QStringList seen;
        // The same text is set twice in a row and printed twice, so watch reports each write, not
        // only changes.
        for (const char* text : {"C:\\a.exe", "C:\\b c.exe", "C:\\b c.exe"}) {
            writer.SetString(QStringLiteral("protect_lastscanned"), QString::fromUtf8(text));
            seen += readLines(watch, 1);
        }
        EXPECT_EQ(seen, QStringList({"C:\\a.exe", "C:\\b c.exe", "C:\\b c.exe"}));
        ::kill(pid_t(watch.processId()), signal);
        ASSERT_TRUE(watch.waitForFinished(10000));
        EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 0 after the signal shows that the command handled the signal and
        // finished on its own.
        EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().toStdString();
    }
}

// The other direction: a value the command line sets reaches a program's watch.
TEST(StateCommand, SetReachesAWatchingProgram)
{
    UniqueSharedObject object;
    std::mutex mutex;
    std::condition_variable arrived;
    QString received;
    TDataState program(object.name());
    // The callback's writes to received are guarded by the mutex and signalled through the
    // condition variable to the waiting test thread.
    program.Watch(StateType::String, QStringLiteral("orvelext_filename"), [&](const StateValue& v) {
        const std::lock_guard lock(mutex);
        received = std::get<QString>(v);
        arrived.notify_all();
    });
    EXPECT_EQ(state(object, {"set", "string", "orvelext_filename", "/home/ann/file.exe"}).exitCode,
              0);
    std::unique_lock lock(mutex);
    // The wait uses a predicate and a five-second limit, so a notification sent before the wait
    // starts, or a spurious wakeup, is still handled correctly.
    arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !received.isEmpty(); });
    EXPECT_EQ(received, QStringLiteral("/home/ann/file.exe"));
}
