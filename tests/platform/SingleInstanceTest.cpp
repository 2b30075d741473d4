/*
 * Tests SingleInstance across processes. Each test points XDG_RUNTIME_DIR at its own private
 * folder, starts VERIDON_INSTANCE_PROBE processes that claim the name, and drives them from this
 * process through createSingleInstance. A probe prints "ready" once it listens and writes "got"
 * and "handled" lines to a log file that the tests read or poll. The cases cover blocking send
 * versus post, timeouts, files left by a killed instance, two simultaneous starts, peers that
 * break the protocol, and a lock path that is a FIFO.
 */
#include "platform/SingleInstance.h"

#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

using namespace veridon;
using namespace veridon::test;

namespace {

const QString kName = QStringLiteral("Teliq Veridon");

// Every test has a runtime folder of its own, for its probes and for itself.
class SingleInstanceTest : public ::testing::Test
{
protected:
    // The runtime folder is made private and set before any instance exists, because the lock and
    // socket files are placed in it.
    void SetUp() override
    {
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // Starts a probe and waits until it listens.
    std::unique_ptr<QProcess> startProbe(int delayMs = 0)
    {
        // The arguments are the log path and a delay in ms that the probe waits before writing its
        // handled line.
        auto probe = std::make_unique<QProcess>();
        probe->start(QStringLiteral(VERIDON_INSTANCE_PROBE),
                     {m_log.file(QStringLiteral("log")), QString::number(delayMs)});
        EXPECT_TRUE(probe->waitForStarted(5000));
        // Returns only after the probe prints, which it does once it listens, so callers can send
        // commands right away.
        EXPECT_TRUE(probe->waitForReadyRead(10000));
        EXPECT_EQ(probe->readAllStandardOutput().trimmed(), "ready");
        return probe;
    }

    QStringList logLines() const
    {
        QFile log(m_log.file(QStringLiteral("log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // Re-read on every call, so it reflects what the probe has written so far; a missing log
        // gives an empty list.
        return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForLine(const QString& line, int timeoutMs = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms, since the probe writes from another process and nothing signals the
        // write.
        while (clock.elapsed() < timeoutMs) {
            if (logLines().contains(line))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    static void stop(QProcess& probe)
    {
        // Killed rather than sent a command, so the probe ends even when a test failed halfway.
        probe.kill();
        probe.waitForFinished(5000);
    }

    // m_runtime holds the lock and socket files; m_log holds the probe log.
    TempDir m_runtime;
    TempDir m_log;
};

TEST_F(SingleInstanceTest, SendReturnsOnlyAfterTheRunningInstanceHandledTheCommand)
{
    // A 400 ms handler delay makes an early return from sendCommand show as a missing log line.
    auto probe = startProbe(400);
    const auto second = createSingleInstance(kName);
    ASSERT_EQ(second->claim(), SingleInstance::Claim::Second);

    // sendCommand blocks until the running instance has handled 106, for at most 10000 ms.
    EXPECT_TRUE(second->sendCommand(106, 10000));
    // The handler writes its last line after its delay: a send that had not
    // waited would find it missing.
    EXPECT_TRUE(logLines().contains(QStringLiteral("handled 106")));

    // postCommand returns once the command is delivered, so the handled line has to be waited for.
    EXPECT_TRUE(second->postCommand(103));
    EXPECT_TRUE(waitForLine(QStringLiteral("handled 103")));
    stop(*probe);
}

TEST_F(SingleInstanceTest, SendGivesUpAfterItsTimeout)
{
    // The 3000 ms delay outlasts the 300 ms timeout, so sendCommand must return false; the 2500 ms
    // bound below shows it did not wait for the handler.
    auto probe = startProbe(3000);
    const auto second = createSingleInstance(kName);
    ASSERT_EQ(second->claim(), SingleInstance::Claim::Second);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(second->sendCommand(106, 300));
    EXPECT_LT(clock.elapsed(), 2500);
    stop(*probe);
}

TEST_F(SingleInstanceTest, NothingIsDeliveredWithoutARunningInstance)
{
    const auto lone = createSingleInstance(kName);
    EXPECT_FALSE(lone->postCommand(103));
    EXPECT_FALSE(lone->sendCommand(106, 1000));
    // With no probe, both delivery paths fail and instanceRuns is false.
    EXPECT_FALSE(instanceRuns(kName));
}

TEST_F(SingleInstanceTest, ACrashedInstanceDoesNotBlockTheNextStart)
{
    auto crashed = startProbe();
    ::kill(pid_t(crashed->processId()), SIGKILL);
    crashed->waitForFinished(5000);
    // Its lock file and socket file are left behind.
    ASSERT_TRUE(QFile::exists(m_runtime.file(kName + QStringLiteral(".lock"))));
    ASSERT_TRUE(QFile::exists(m_runtime.file(kName + QStringLiteral(".socket"))));
    // Leftover files alone do not count as a running instance.
    EXPECT_FALSE(instanceRuns(kName));

    auto next = startProbe(); // claims the name and listens on a fresh socket
    const auto second = createSingleInstance(kName);
    ASSERT_EQ(second->claim(), SingleInstance::Claim::Second);
    EXPECT_TRUE(second->sendCommand(101, 10000));
    EXPECT_TRUE(logLines().contains(QStringLiteral("handled 101")));
    stop(*next);
}

TEST_F(SingleInstanceTest, OfTwoStartsAtOnceExactlyOneOwnsTheName)
{
    QProcess first;
    QProcess second;
    // Both probes start without waiting, so they race for the name.
    for (QProcess* probe : {&first, &second})
        probe->start(QStringLiteral(VERIDON_INSTANCE_PROBE), {m_log.file(QStringLiteral("log"))});
    // The loser ends at once with status 3; the owner runs until told to end.
    QProcess* loser = nullptr;
    QElapsedTimer clock;
    clock.start();
    // Waits on each probe in 20 ms slices until one has finished or 10 s pass; the other is the
    // owner.
    while (!loser && clock.elapsed() < 10000) {
        for (QProcess* probe : {&first, &second})
            if (probe->waitForFinished(20))
                loser = probe;
    }
    ASSERT_NE(loser, nullptr);
    EXPECT_EQ(loser->exitCode(), 3);
    QProcess* owner = loser == &first ? &second : &first;
    EXPECT_EQ(owner->state(), QProcess::Running);

    const auto ender = createSingleInstance(kName);
    ASSERT_EQ(ender->claim(), SingleInstance::Claim::Second);
    // Command 100 makes the owner end with exit code 0.
    EXPECT_TRUE(ender->postCommand(100));
    ASSERT_TRUE(owner->waitForFinished(10000));
    EXPECT_EQ(owner->exitCode(), 0);
}

TEST_F(SingleInstanceTest, APeerThatSendsGarbageOrNothingDoesNotStopTheCommands)
{
    auto probe = startProbe();
    const QByteArray socketPath =
        QFile::encodeName(m_runtime.file(kName + QStringLiteral(".socket")));
    // Connects straight to the socket file, outside SingleInstance, to act as a peer that breaks
    // the protocol. The memcpy relies on the temporary path fitting in sun_path, with the zeroed
    // address supplying the terminator.
    const auto connectRaw = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    const int silent = connectRaw(); // connects and never writes
    const int partial = connectRaw();
    // A three-byte write that is never completed.
    EXPECT_EQ(::write(partial, "TVc", 3), 3);
    const int garbage = connectRaw();
    EXPECT_EQ(::write(garbage, "GET / HTTP/1.0\r\n\r\n", 18), 18);

    const auto second = createSingleInstance(kName);
    ASSERT_EQ(second->claim(), SingleInstance::Claim::Second);
    EXPECT_TRUE(second->sendCommand(106, 3000));
    // The log holds only the probe's two lines for 106, so the raw peers produced nothing.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("got 106"), QStringLiteral("handled 106")}));
    for (const int fd : {silent, partial, garbage})
        ::close(fd);
    stop(*probe);
}

TEST_F(SingleInstanceTest, ALockFileThatIsNoRegularFileFailsInsteadOfBlocking)
{
    const QByteArray lock = QFile::encodeName(m_runtime.file(kName + QStringLiteral(".lock")));
    // Opening a FIFO can block until a peer appears; claim must report Failed with an error text
    // instead.
    ASSERT_EQ(::mkfifo(lock.constData(), 0600), 0);
    const auto instance = createSingleInstance(kName);
    EXPECT_EQ(instance->claim(), SingleInstance::Claim::Failed);
    EXPECT_FALSE(instance->errorText().isEmpty());
}

} // namespace
