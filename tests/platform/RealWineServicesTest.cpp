/*
 * Runs the process and restart services against real Wine, with one prefix shared by the suite.
 * SetUpTestSuite creates the prefix only when Wine is installed, and SetUp skips each test
 * otherwise, so tests reach s_prefix only when it exists. One test starts a PE program under Wine,
 * waits for it in the process table and ends it by file identity. The other schedules a delete and
 * a move in the registry while Wine is down, then has wineboot -r carry them out.
 */
#include "platform/Environment.h"
#include "platform/ProcessTable.h"
#include "platform/RestartActions.h"
#include "support/PeWriter.h"
#include "support/QtPrinting.h"
#include "support/RealWinePrefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using veridon::test::RealWinePrefix;

// The services against Wine itself: a program Wine runs, and the restart actions
// Wine carries out when the prefix starts again. One prefix for the suite.
class RealWineServices : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (RealWinePrefix::wineInstalled())
            s_prefix = std::make_unique<RealWinePrefix>();
    }
    static void TearDownTestSuite() { s_prefix.reset(); }
    void SetUp() override
    {
        if (!RealWinePrefix::wineInstalled())
            GTEST_SKIP() << "wine is not installed";
        // Reached only with Wine installed, which is when SetUpTestSuite has created the prefix.
        ASSERT_TRUE(s_prefix->isReady()) << "wineboot failed";
    }
    // Host path of a file under the prefix's C: drive folder.
    static QString driveC(const QString& relative)
    {
        return s_prefix->path() + QStringLiteral("/drive_c/") + relative;
    }

    static std::unique_ptr<RealWinePrefix> s_prefix;
};

std::unique_ptr<RealWinePrefix> RealWineServices::s_prefix;

TEST_F(RealWineServices, SeesAWineProgramByItsWindowsPathAndEndsIt)
{
    // A program that only loops, under a name no other process has.
    const QString name = QStringLiteral("spin%1.exe").arg(QCoreApplication::applicationPid());
    test::PeDescription description;
    description.is64 = true;
    {
        QFile image(driveC(name));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(test::writePe(description).bytes);
    }
    QProcess wine;
    wine.setProcessEnvironment(s_prefix->environment());
    // The prefix's environment makes wine run the program in this prefix.
    wine.start(QStringLiteral("wine"), {QStringLiteral("C:\\") + name});
    ASSERT_TRUE(wine.waitForStarted());

    const std::unique_ptr<ProcessTable> processes = createProcessTable();
    std::optional<ProcessEntry> found;
    // Polls up to 300 times, 100 ms apart, for about 30 seconds in all, until the program appears.
    for (int attempt = 0; attempt < 300 && !found; ++attempt) {
        for (const ProcessEntry& entry : processes->snapshot())
            if (entry.exeName == name)
                found = entry;
        if (!found)
            QThread::msleep(100);
    }
    ASSERT_TRUE(found) << "the program did not show up";
    EXPECT_EQ(found->imagePath, QStringLiteral("C:\\") + name);

    // Ended as the process whose image is that very file.
    struct stat file
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(driveC(name)).constData(), &file), 0);
    const FileId image{quint64(file.st_dev), quint64(file.st_ino)};
    const std::vector<quint32> running = processes->processesOfImage(image, driveC(name));
    EXPECT_NE(std::find(running.begin(), running.end(), found->pid), running.end());
    // The wine launcher exits once its program has been ended.
    EXPECT_TRUE(TerminateProcessesOfImage(*processes, image, driveC(name)));
    EXPECT_TRUE(wine.waitForFinished(20000));
    // Leaves Wine down for the next test.
    s_prefix->stopServer();
}

TEST_F(RealWineServices, WineCarriesOutPendingDeletesAndMoves)
{
    s_prefix->stopServer(); // registry files are written only while Wine is down
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(driveC("victim.txt"), "to be deleted");
    write(driveC("newer.txt"), "new content");
    write(driveC("target.txt"), "old content");
    {
        const auto env = Environment::open(s_prefix->path());
        // An empty target with Delete mode schedules a deletion.
        ASSERT_TRUE(ReplaceAtRestart(env->registry(), "C:\\victim.txt", {}, RestartMode::Delete));
        ASSERT_TRUE(ReplaceAtRestart(env->registry(), "C:\\newer.txt", "C:\\target.txt",
                                     RestartMode::Move));
    }
    // wineboot -r performs the pending restart actions.
    EXPECT_EQ(s_prefix->runWine({QStringLiteral("wineboot"), QStringLiteral("-r")}), 0);
    s_prefix->stopServer();

    EXPECT_FALSE(QFile::exists(driveC("victim.txt")));
    EXPECT_FALSE(QFile::exists(driveC("newer.txt")));
    EXPECT_EQ(test::readAll(driveC("target.txt")), "new content");
    const auto env = Environment::open(s_prefix->path());
    // Once the actions are done, the pending-renames value is gone from the session manager key.
    EXPECT_FALSE(env->registry().value(RegRoot::LocalMachine,
                                       QString::fromUtf16(kSessionManagerKey),
                                       QString::fromUtf16(kPendingRenames)));
}
