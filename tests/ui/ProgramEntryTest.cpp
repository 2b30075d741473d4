/*
 * Tests the program's start path from outside: how a single start switch is read, how a second
 * start hands that switch to the running instance, how a crashed instance is replaced, and how the
 * real window is driven through the shared state block. The fixture gives each test its own
 * runtime and data folders and one environment that every child process inherits. start launches
 * children, secondStart runs one to its end, and logUpToMarker makes the probe log complete and
 * then clears it. Results are read only from exit codes, the probe log, shared state values and
 * tray notices.
 */
#include "TrayNotices.h"
#include "app/TSetting.h"
#include "platform/Environment.h"
#include "platform/SingleInstance.h"
#include "support/DemoPrefixBuilder.h"
#include "support/TempDir.h"
#include "support/UniqueSharedObject.h"
#include "ui/StartSwitch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using namespace veridon::test;
using namespace veridon::ui;

namespace {

TEST(StartSwitchTest, OnlyASingleExactArgumentIsASwitch)
{
    // Each case pairs an argument list with the switch it must map to. Matching is exact in case
    // and spacing, and any second argument cancels the switch, so {"/Schedule", "x"} gives None.
    struct Case
    {
        QStringList arguments;
        StartSwitch expected;
    };
    const Case cases[] = {
        {{}, StartSwitch::None},
        {{QStringLiteral("/Schedule")}, StartSwitch::Schedule},
        {{QStringLiteral("/AutoScan")}, StartSwitch::AutoScan},
        {{QStringLiteral("/schedule")}, StartSwitch::None},
        {{QStringLiteral("/Schedule ")}, StartSwitch::None},
        {{QStringLiteral("/Schedule"), QStringLiteral("x")}, StartSwitch::None},
        {{QStringLiteral("C:\\some\\path")}, StartSwitch::None},
    };
    // The joined arguments are streamed into the failure message, which names the case that
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(startSwitchOf(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

// The real program, started as a second instance or as the first one, with a
// runtime folder, data folder and prefix of the test's own.
class ProgramEntryTest : public ::testing::Test
{
protected:
    // The runtime folder is given mode 0700, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR, before anything uses it.
    void SetUp() override
    {
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        // The variable is also set for this process, so the test's own single-instance calls look
        // in the same folder as the children.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // Offscreen lets the window run without a display.
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("VERIDON_DATA_DIR"), m_data.path());
        // The status refresh keeps the tray program's autostart entry there.
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                             m_data.file(QStringLiteral("config")));
        // The default prefix is a path named no-prefix inside the data folder; the third test
        // replaces it with a built demo prefix.
        m_environment.insert(QStringLiteral("WINEPREFIX"),
                             m_data.file(QStringLiteral("no-prefix")));
    }

    // Each child copies m_environment as it is at call time, so inserts made later in a test
    // affect only later starts.
    std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->start(program, arguments);
        // A failed start is recorded as a test failure, but the process is still returned.
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // The probe gets the log path and a delay in milliseconds. The test goes on only after the
    // probe has written to its output.
    std::unique_ptr<QProcess> startProbe(int delayMs)
    {
        auto probe = start(QStringLiteral(VERIDON_INSTANCE_PROBE),
                           {m_data.file(QStringLiteral("log")), QString::number(delayMs)});
        EXPECT_TRUE(probe->waitForReadyRead(10000));
        return probe;
    }

    // Runs a second start of the program to its end; returns its exit status.
    int secondStart(const QStringList& arguments)
    {
        auto veridon = start(QStringLiteral(VERIDON_PROGRAM), arguments);
        EXPECT_TRUE(veridon->waitForFinished(20000));
        // A crash or kill maps to -1. Exit codes on this platform lie between 0 and 255, so -1
        // cannot be mistaken for a real code.
        return veridon->exitStatus() == QProcess::NormalExit ? veridon->exitCode() : -1;
    }

    QStringList log() const
    {
        QFile file(m_data.file(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A missing file and an empty log both give an empty list, because blank lines are
        // skipped.
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Posts a marker and waits for it, so that every command sent before it
    // has arrived.
    QStringList logUpToMarker()
    {
        // The claim must come back as Second, because the probe or window already holds the name.
        const auto sender = createSingleInstance(QStringLiteral("Teliq Veridon"));
        EXPECT_EQ(sender->claim(), SingleInstance::Claim::Second);
        EXPECT_TRUE(sender->sendCommand(4242, 10000));
        QStringList lines = log();
        // The marker's own lines are dropped and the file is deleted, so the next case starts from
        // an empty log.
        lines.removeAll(QStringLiteral("got 4242"));
        lines.removeAll(QStringLiteral("handled 4242"));
        QFile::remove(m_data.file(QStringLiteral("log")));
        return lines;
    }

    // Polls every 25 ms and returns false once timeoutMs has passed without the condition holding.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (condition())
                return true;
            QThread::msleep(25);
        }
        return false;
    }

    // Fresh folders for each test, so logs, settings and prefixes never carry over between tests.
    TempDir m_runtime;
    TempDir m_data;
    QProcessEnvironment m_environment;
};

TEST_F(ProgramEntryTest, ASecondStartHandsItsSwitchToTheRunningInstanceAndEnds)
{
    auto probe = startProbe(300);
    const QStringList got103{QStringLiteral("got 103"), QStringLiteral("handled 103")};
    struct Case
    {
        QStringList arguments;
        QStringList received;
    };
    // No argument, a lower-case switch and two arguments all hand over 103; "/AutoScan" alone
    // sends nothing. This matches startSwitchOf above.
    const Case cases[] = {
        {{}, got103},
        {{QStringLiteral("/AutoScan")}, {}},
        {{QStringLiteral("/schedule")}, got103},
        {{QStringLiteral("/Schedule"), QStringLiteral("/AutoScan")}, got103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(secondStart(c.arguments), 0);
        EXPECT_EQ(logUpToMarker(), c.received);
    }

    // "/Schedule" is sent: the start ends only after the window handled it.
    EXPECT_EQ(secondStart({QStringLiteral("/Schedule")}), 0);
    // No marker is needed here: the start ends only after the command was handled, so the log is
    // already complete.
    EXPECT_EQ(log(), (QStringList{QStringLiteral("got 106"), QStringLiteral("handled 106")}));
    // Ending the probe frees the instance name for later tests.
    probe->kill();
    probe->waitForFinished(5000);
}

TEST_F(ProgramEntryTest, TheWindowAnswersLaterStartsAndACrashedOneIsReplaced)
{
    // This first start becomes the instance; waitUntil polls until its name is visible.
    auto first = start(QStringLiteral(VERIDON_PROGRAM), {QStringLiteral("/AutoScan")});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(QStringLiteral("Teliq Veridon")); }));
    // A second start is answered by the running window and ends at once.
    EXPECT_EQ(secondStart({QStringLiteral("/Schedule")}), 0);
    EXPECT_EQ(secondStart({}), 0);
    // Answering two starts must not end the window.
    EXPECT_EQ(first->state(), QProcess::Running);

    ::kill(pid_t(first->processId()), SIGKILL);
    first->waitForFinished(5000);
    auto next = start(QStringLiteral(VERIDON_PROGRAM), {QStringLiteral("/AutoScan")});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(QStringLiteral("Teliq Veridon")); }));
    // A false result means the process is still running after half a second.
    EXPECT_FALSE(next->waitForFinished(500)); // it owns the name and stays

    // Command 100 ("main_exit") ends the program with status 0.
    const auto sender = createSingleInstance(QStringLiteral("Teliq Veridon"));
    ASSERT_EQ(sender->claim(), SingleInstance::Claim::Second);
    // postCommand returns without waiting for the result, so the end is observed through the
    // process itself.
    EXPECT_TRUE(sender->postCommand(100));
    ASSERT_TRUE(next->waitForFinished(15000));
    EXPECT_EQ(next->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next->exitCode(), 0);
}

// The real window over the demo environment, driven from outside only, as the
// context-menu entry, the task scheduler and the tray program drive it.
TEST_F(ProgramEntryTest, TheWindowIsDrivenThroughTheSharedBlockAndEndsByTrayExit)
{
    // The folder path ends in a backslash; below it is stored as a list ended by ';'.
    const QString tools = QStringLiteral("C:\\Program Files\\DemoTools\\");
    UniqueSharedObject block;
    // The demo prefix is built inside the runtime folder from the description file.
    DemoPrefixBuilder demo(m_runtime.file(QStringLiteral("prefix")));
    QFile description(QStringLiteral(VERIDON_DEMO_DESCRIPTION));
    ASSERT_TRUE(description.open(QIODevice::ReadOnly));
    demo.build(QString::fromUtf8(description.readAll()));
    const OwnPaths paths{m_data.mkdir(QStringLiteral("program")), m_data.path()};
    for (const char* archive : {"/Core.def", "/Addition.def"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VERIDON_BUILT_PROGRAM_DIR) + QLatin1String(archive),
                                paths.programDir + QLatin1String(archive)));
    const std::unique_ptr<Environment> environment =
        Environment::open(m_runtime.file(QStringLiteral("prefix")));
    // Each call loads a new TSetting from disk, so later checks see what the running window saved
    // rather than an earlier copy.
    const auto settings = [&] {
        auto loaded = std::make_unique<TSetting>(paths, *environment);
        loaded->Load();
        return loaded;
    };
    {
        // A scheduled scan covers the demo tools folder only.
        const auto chosen = settings();
        chosen->AutoScanMethod = 2;
        chosen->AutoPath = tools + QLatin1Char(';');
        ASSERT_TRUE(chosen->Save());
    }
    // These inserts come after SetUp, so only the starts below see them.
    m_environment.insert(QStringLiteral("VERIDON_PROGRAM_DIR"), paths.programDir);
    m_environment.insert(QStringLiteral("WINEPREFIX"), m_runtime.file(QStringLiteral("prefix")));
    m_environment.insert(QStringLiteral("VERIDON_STATE_OBJECT"), block.name());
    // Runs the scan tool's "state set" subcommand to write one value of the given type into the
    // shared block; its error output is shown on failure.
    const auto set = [this](const char* type, const char* name, const QString& value) {
        auto command =
            start(QStringLiteral(VERIDON_SCAN), {QStringLiteral("state"), QStringLiteral("set"),
                                                 QLatin1String(type), QLatin1String(name), value});
        EXPECT_TRUE(command->waitForFinished(10000));
        EXPECT_EQ(command->exitCode(), 0) << command->readAllStandardError().toStdString();
    };
    // state and tray read the same block that the window writes to.
    TDataState state(block.name());
    TrayNotices tray(block.name());
    const auto notices = [&tray](const char* notice) {
        return int(tray.seen().count(QLatin1String(notice)));
    };

    // A left-over "tray_exit" does not end the new start.
    set("string", "traytomain_inform", QStringLiteral("tray_exit"));
    auto veridon = start(QStringLiteral(VERIDON_PROGRAM), {QStringLiteral("/AutoScan")});
    // The window overwrites traytomain_inform with its own text, which shows the left-over
    // tray_exit was cleared, not acted on.
    ASSERT_TRUE(waitUntil([&] { return state.GetBool(QStringLiteral("orvel_running"), false); }));
    ASSERT_TRUE(waitUntil([&] { return notices("main_run") == 1; }));
    EXPECT_EQ(state.GetString(QStringLiteral("traytomain_inform"), {}),
              "Nothing but clear the data");

    // The context-menu entry asks for a scan of one folder.
    set("string", "orvelext_filename", tools);
    // A scan may take up to two minutes.
    ASSERT_TRUE(waitUntil([&] { return notices("end_scan") == 1; }, 120'000));
    const QStringList seen = tray.seen();
    EXPECT_GE(seen.indexOf(QStringLiteral("begin_scan")), 0);
    // begin_scan must appear, and before end_scan.
    EXPECT_LT(seen.indexOf(QStringLiteral("begin_scan")), seen.indexOf(QStringLiteral("end_scan")));
    EXPECT_FALSE(state.GetBool(QStringLiteral("orvel_scanning"), true));
    EXPECT_EQ(settings()->TotalScans, 1);
    // The demo prefix holds findings, so the count must be above zero.
    EXPECT_GT(settings()->LastInjectsFound, 0);

    // The task scheduler's start hands over 106; the start ends once the scan began.
    EXPECT_EQ(secondStart({QStringLiteral("/Schedule")}), 0);
    // Notices add up over the run, so a count of 2 means a second scan has ended.
    ASSERT_TRUE(waitUntil([&] { return notices("end_scan") == 2; }, 120'000));
    EXPECT_EQ(notices("begin_scan"), 2);
    EXPECT_EQ(settings()->TotalScans, 2);

    // The tray program ends the window.
    set("string", "traytomain_inform", QStringLiteral("tray_exit"));
    ASSERT_TRUE(veridon->waitForFinished(15000));
    EXPECT_EQ(veridon->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(veridon->exitCode(), 0);
    EXPECT_FALSE(state.GetBool(QStringLiteral("orvel_running"), true));
    // A third end_scan notice follows the exit. No main_exit notice is sent when the tray ended
    // the window.
    ASSERT_TRUE(waitUntil([&] { return notices("end_scan") == 3; }));
    EXPECT_EQ(notices("main_exit"), 0);
}

} // namespace
