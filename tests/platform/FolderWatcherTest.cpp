// The folder watcher over a fixture prefix: what it reports, what it refuses.
#include "platform/FolderWatcher.h"

#include "support/FixturePrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace veridon;
using Kind = FolderWatcher::Event::Kind;
using AddResult = FolderWatcher::AddResult;

namespace {

// The whole budget for one awaited event: waitFor splits it into 100 waits of 300 ms each, so an
// event that never comes fails the test after about 30 seconds.
constexpr int kPatienceMs = 30000;

// Each test gets a fresh fixture prefix that already holds C:\watched\sub, an environment opened
// over it, and a watcher built on that environment's files with 8 as its second argument.
class FolderWatcherTest : public ::testing::Test
{
protected:
    // The folder is added before the prefix is opened, and the watcher needs the opened
    // environment's files, so these three steps keep this order.
    void SetUp() override
    {
        prefix.addFolder(QStringLiteral("C:\\watched\\sub"));
        environment = prefix.open();
        watcher = createFolderWatcher(environment->files(), 8);
    }

    // Waits until an event of `kind` for `path` comes; the events before it are kept.
    bool waitFor(Kind kind, const QString& path)
    {
        // Events that do not match stay in seen, in the order they came, so a test can later ask
        // what else arrived; after 100 rounds with no match it gives up and returns false.
        for (int round = 0; round < 100; ++round) {
            for (const FolderWatcher::Event& event : watcher->wait(kPatienceMs / 100)) {
                seen.push_back(event);
                // The path comparison ignores case here, while sawFileWritten compares paths
                // exactly.
                if (event.kind == kind && event.path.compare(path, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
        return false;
    }
    // Does not wait: it only searches events that earlier waitFor calls have already collected.
    bool sawFileWritten(const QString& path) const
    {
        for (const FolderWatcher::Event& event : seen) {
            if (event.kind == Kind::FileWritten && event.path == path)
                return true;
        }
        return false;
    }

    test::FixturePrefix prefix;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<FolderWatcher> watcher;
    std::vector<FolderWatcher::Event> seen;
};

TEST_F(FolderWatcherTest, ReportsFilesWrittenOrMovedInAndFoldersArriving)
{
    // The folder is given with a trailing backslash; the events that follow report paths without
    // one.
    ASSERT_EQ(watcher->add(QStringLiteral("C:\\watched\\"), FolderWatcher::Interest::Content),
              AddResult::Added);
    prefix.addFile(QStringLiteral("C:\\watched\\written.exe"), "x");
    ASSERT_TRUE(waitFor(Kind::FileWritten, QStringLiteral("C:\\watched\\written.exe")));

    // The file is made outside the watched folder and renamed into it, so a move into the folder
    // must also be reported as FileWritten.
    const QString outside = prefix.addFile(QStringLiteral("C:\\elsewhere.exe"), "y");
    ASSERT_TRUE(QFile::rename(outside, prefix.hostPath(QStringLiteral("C:\\watched\\moved.exe"))));
    ASSERT_TRUE(waitFor(Kind::FileWritten, QStringLiteral("C:\\watched\\moved.exe")));

    prefix.addFolder(QStringLiteral("C:\\watched\\new"));
    ASSERT_TRUE(waitFor(Kind::FolderArrived, QStringLiteral("C:\\watched\\new")));

    // A file in a folder not watched itself says nothing.
    prefix.addFile(QStringLiteral("C:\\watched\\sub\\quiet.exe"), "z");
    // Written after quiet.exe, this file acts as a marker: once its event has come, an event for
    // quiet.exe written earlier would already be in seen.
    prefix.addFile(QStringLiteral("C:\\watched\\after.exe"), "z");
    ASSERT_TRUE(waitFor(Kind::FileWritten, QStringLiteral("C:\\watched\\after.exe")));
    EXPECT_FALSE(sawFileWritten(QStringLiteral("C:\\watched\\sub\\quiet.exe")));
}

// Each of the six paths is refused: a link to a real folder, a dangling link, a FIFO, a plain
// file, a missing path and a path on drive Q:.
TEST_F(FolderWatcherTest, ALinkWhereAFolderIsExpectedIsRefused)
{
    const QString target = prefix.hostPath(QStringLiteral("C:\\watched"));
    ASSERT_TRUE(QFile::link(target, prefix.hostPath(QStringLiteral("C:\\link"))));
    ASSERT_TRUE(QFile::link(prefix.hostPath(QStringLiteral("C:\\nowhere")),
                            prefix.hostPath(QStringLiteral("C:\\dangling"))));
    const QString fifo = prefix.hostPath(QStringLiteral("C:\\fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    prefix.addFile(QStringLiteral("C:\\plain.txt"), "p");

    for (const char* path : {"C:\\link", "C:\\dangling", "C:\\fifo", "C:\\plain.txt", "C:\\missing",
                             "Q:\\no-such-drive"})
        EXPECT_EQ(watcher->add(QString::fromLatin1(path), FolderWatcher::Interest::Content),
                  AddResult::NotAFolder)
            << path;
    // Refusals count for nothing: not one of the six added a watch.
    EXPECT_EQ(watcher->watchedCount(), 0);
}

TEST_F(FolderWatcherTest, TheSameFolderTwiceIsOneWatchAndTheLimitHolds)
{
    // It is watched first for folders only; the second spelling below must widen it to content,
    // and the file event awaited after it proves that it did.
    ASSERT_EQ(watcher->add(QStringLiteral("C:\\watched"), FolderWatcher::Interest::FoldersOnly),
              AddResult::Added);
    // Another spelling of the same folder: one watch, with the wider interest.
    EXPECT_EQ(watcher->add(QStringLiteral("c:/WATCHED/"), FolderWatcher::Interest::Content),
              AddResult::AlreadyWatched);
    prefix.addFile(QStringLiteral("C:\\watched\\file.exe"), "x");
    EXPECT_TRUE(waitFor(Kind::FileWritten, QStringLiteral("C:\\watched\\file.exe")));

    for (int i = 0; i < 10; ++i)
        prefix.addFolder(QStringLiteral("C:\\many\\f%1").arg(i));
    // The count starts at 1 for C:\watched. With a limit of 8, for example, f0 to f6 are added
    // (added becomes 8) and f7 gets Full, which ends the loop.
    int added = 1;
    AddResult last = AddResult::Added;
    for (int i = 0; i < 10 && last == AddResult::Added; ++i) {
        last =
            watcher->add(QStringLiteral("C:\\many\\f%1").arg(i), FolderWatcher::Interest::Content);
        added += last == AddResult::Added;
    }
    EXPECT_EQ(last, AddResult::Full);
    EXPECT_EQ(added, watcher->maxFolders());
}

TEST_F(FolderWatcherTest, AFolderDeletedOrMovedAwayLeavesWithItsSubfolders)
{
    ASSERT_EQ(watcher->add(QStringLiteral("C:\\watched"), FolderWatcher::Interest::Content),
              AddResult::Added);
    ASSERT_EQ(watcher->add(QStringLiteral("C:\\watched\\sub"), FolderWatcher::Interest::Content),
              AddResult::Added);
    // Renaming sub out of the tree reports FolderLeft under its old path and drops only that
    // watch, leaving the parent.
    ASSERT_TRUE(QFile::rename(prefix.hostPath(QStringLiteral("C:\\watched\\sub")),
                              prefix.hostPath(QStringLiteral("C:\\gone-sub"))));
    ASSERT_TRUE(waitFor(Kind::FolderLeft, QStringLiteral("C:\\watched\\sub")));
    EXPECT_EQ(watcher->watchedCount(), 1);

    // Deleting the parent ends its own watch as well, so no watches remain.
    ASSERT_TRUE(QDir(prefix.hostPath(QStringLiteral("C:\\watched"))).removeRecursively());
    ASSERT_TRUE(waitFor(Kind::FolderLeft, QStringLiteral("C:\\watched")));
    EXPECT_EQ(watcher->watchedCount(), 0);
}

TEST_F(FolderWatcherTest, WakeEndsAWaitWithoutEvents)
{
    // The thread may call wake before wait begins, so the test relies on an early wake also ending
    // the next wait, even one with -1 as its timeout.
    std::thread waker([&] { watcher->wake(); });
    EXPECT_TRUE(watcher->wait(-1).empty()); // returns: no hang
    waker.join();
}

} // namespace
