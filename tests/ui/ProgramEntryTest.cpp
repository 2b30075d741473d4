#include "platform/SingleInstance.h"
#include "support/TempDir.h"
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
    for (const Case& c : cases)
        EXPECT_EQ(startSwitchOf(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

// The real program, started as a second instance or as the first one, with a
// runtime folder, data folder and prefix of the test's own.
class ProgramEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("VERIDON_DATA_DIR"), m_data.path());
        m_environment.insert(QStringLiteral("WINEPREFIX"),
                             m_data.file(QStringLiteral("no-prefix")));
    }

    std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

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
        return veridon->exitStatus() == QProcess::NormalExit ? veridon->exitCode() : -1;
    }

    QStringList log() const
    {
        QFile file(m_data.file(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Posts a marker and waits for it, so that every command sent before it
    // has arrived.
    QStringList logUpToMarker()
    {
        const auto sender = createSingleInstance(QStringLiteral("Teliq Veridon"));
        EXPECT_EQ(sender->claim(), SingleInstance::Claim::Second);
        EXPECT_TRUE(sender->sendCommand(4242, 10000));
        QStringList lines = log();
        lines.removeAll(QStringLiteral("got 4242"));
        lines.removeAll(QStringLiteral("handled 4242"));
        QFile::remove(m_data.file(QStringLiteral("log")));
        return lines;
    }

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
    EXPECT_EQ(log(), (QStringList{QStringLiteral("got 106"), QStringLiteral("handled 106")}));
    probe->kill();
    probe->waitForFinished(5000);
}

TEST_F(ProgramEntryTest, TheWindowAnswersLaterStartsAndACrashedOneIsReplaced)
{
    auto first = start(QStringLiteral(VERIDON_PROGRAM), {QStringLiteral("/AutoScan")});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(QStringLiteral("Teliq Veridon")); }));
    // A second start is answered by the running window and ends at once.
    EXPECT_EQ(secondStart({QStringLiteral("/Schedule")}), 0);
    EXPECT_EQ(secondStart({}), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    ::kill(pid_t(first->processId()), SIGKILL);
    first->waitForFinished(5000);
    auto next = start(QStringLiteral(VERIDON_PROGRAM), {QStringLiteral("/AutoScan")});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(QStringLiteral("Teliq Veridon")); }));
    EXPECT_FALSE(next->waitForFinished(500)); // it owns the name and stays

    // Command 100 ("main_exit") ends the program with status 0.
    const auto sender = createSingleInstance(QStringLiteral("Teliq Veridon"));
    ASSERT_EQ(sender->claim(), SingleInstance::Claim::Second);
    EXPECT_TRUE(sender->postCommand(100));
    ASSERT_TRUE(next->waitForFinished(15000));
    EXPECT_EQ(next->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next->exitCode(), 0);
}

} // namespace
