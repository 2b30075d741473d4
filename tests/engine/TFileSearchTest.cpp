/*
 * Checks TFileSearch against a fixture prefix holding a small Windows-style tree, plus a host
 * symbolic link from C:\root\link to C:\outside. Each test sets a search's root, include bits,
 * name masks and optional WalkAhead, then calls Execute, which runs to its end before returning.
 * Results arrive through the OnFound, OnFolderChange and OnFinished callbacks. The run helper
 * gathers the full path of every hit and sorts it. Together the tests cover root-only and
 * recursive walks, folder matches, the link never being entered, stopping from a callback, a
 * missing root, and handing an early-started walk to a search.
 */
#include "engine/files/TFileSearch.h"

#include "engine/files/WalkAhead.h"
#include "support/FixturePrefix.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace veridon;

namespace {

class FileSearch : public testing::Test
{
protected:
    // The tree mixes letter case (B.EXE), a name without a dot (readme) and a folder with a dot
    // (dotted.dir), so that mask matching and case handling show up in the results.
    void SetUp() override
    {
        prefix.addFile("C:\\root\\a.exe", "1");
        prefix.addFile("C:\\root\\B.EXE", "22");
        prefix.addFile("C:\\root\\readme", "3");
        prefix.addFile("C:\\root\\sub\\c.exe", "4");
        prefix.addFile("C:\\root\\sub\\deeper\\d.exe", "5");
        prefix.addFile("C:\\root\\dotted.dir\\e.txt", "6");
        prefix.addFile("C:\\outside\\secret.exe", "7");
        // The link is made on the host, pointing at C:\outside. secret.exe can only be reached
        // through it, so finding secret.exe in any result would mean the search followed the link.
        QFile::link(prefix.hostPath("C:\\outside"), prefix.hostPath("C:\\root\\link"));
        environment = prefix.open();
    }

    // A fresh TFileSearch is built for each call, so no state carries over between runs in one
    // test. Path + Name gives "C:\root\a.exe" even for the root "C:\root", so Path must already
    // end with the separator.
    QStringList run(std::uint8_t bits, QStringList masks, QString root = "C:\\root",
                    WalkAhead* ahead = nullptr)
    {
        TFileSearch search(environment->files());
        search.RootPath = root;
        search.Ahead = ahead;
        search.IncludeBits = bits;
        search.FileNames = masks;
        QStringList found;
        search.OnFound = [&](const TFileInformations& info) {
            found.append(info.Path + info.Name);
        };
        search.Execute();
        found.sort(Qt::CaseInsensitive); // entries of one folder come in the file system's order
        return found;
    }

    test::FixturePrefix prefix;
    std::unique_ptr<Environment> environment;
};

// With 64 only the root's own files are reported. B.EXE matches "*.exe" regardless of case, readme
// fails the mask, and nothing under sub is listed.
TEST_F(FileSearch, FilesOfTheRootOnly)
{
    EXPECT_EQ(run(64, {"*.exe"}), QStringList({"C:\\root\\a.exe", "C:\\root\\B.EXE"}));
}

// 65 also reaches sub and sub\deeper. secret.exe is missing although it matches "*.exe", because
// C:\root\link is never entered.
TEST_F(FileSearch, RecursiveFilesNeverEnterALinkedFolder)
{
    EXPECT_EQ(run(65, {"*.exe"}),
              QStringList({"C:\\root\\a.exe", "C:\\root\\B.EXE", "C:\\root\\sub\\c.exe",
                           "C:\\root\\sub\\deeper\\d.exe"}));
}

// The given root is reported first, exactly as written, with its trailing backslash. In a
// level-by-level walk C:\root\sub\deeper sits two levels down, so it must come after sub and
// dotted.dir. The assertion on the size keeps first() and last() meaningful.
TEST_F(FileSearch, BreadthFirstLevelByLevel)
{
    TFileSearch search(environment->files());
    search.RootPath = "C:\\root\\";
    search.IncludeBits = 65;
    search.FileNames = {"*.exe"};
    QStringList folders;
    search.OnFolderChange = [&](const QString& folder) { folders.append(folder); };
    search.Execute();
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders.first(), "C:\\root\\");
    EXPECT_EQ(folders.last(), "C:\\root\\sub\\deeper");
}

// With 16 and the mask "sub", only the folder is reported, without a trailing separator.
TEST_F(FileSearch, FoldersOnlyByName)
{
    EXPECT_EQ(run(16, {"sub"}), QStringList({"C:\\root\\sub"}));
}

// Folders are listed whatever the mask: sub, link and deeper have no dot yet still appear. readme
// still fails "*.*". link is listed as an entry, but nothing behind it is.
TEST_F(FileSearch, FilesAndFoldersWithDotsAndEveryFolder)
{
    EXPECT_EQ(run(81, {"*.*"}),
              QStringList({"C:\\root\\a.exe", "C:\\root\\B.EXE", "C:\\root\\dotted.dir",
                           "C:\\root\\dotted.dir\\e.txt", "C:\\root\\link", "C:\\root\\sub",
                           "C:\\root\\sub\\c.exe", "C:\\root\\sub\\deeper",
                           "C:\\root\\sub\\deeper\\d.exe"}));
}

// FileNames stays empty here, yet one file is found. Stop() called inside OnFound ends the walk
// after that first hit, while Execute still returns true and OnFinished still runs.
TEST_F(FileSearch, StopFromTheCallbackEndsTheSearchAndStillFinishes)
{
    TFileSearch search(environment->files());
    search.RootPath = "C:\\root";
    search.IncludeBits = 65;
    int found = 0;
    bool finished = false;
    search.OnFound = [&](const TFileInformations&) {
        ++found;
        search.Stop();
    };
    search.OnFinished = [&](const TSearchStatistics&) { finished = true; };
    EXPECT_TRUE(search.Execute());
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(finished);
}

// A root that does not exist gives an empty list rather than a failure.
TEST_F(FileSearch, MissingRootFindsNothing)
{
    EXPECT_TRUE(run(65, {"*.*"}, "C:\\nowhere").isEmpty());
}

// A walk started before its search (while a scan starts up) is taken over by
// the search of its very root, once; any other search walks on its own.
TEST_F(FileSearch, AWalkStartedAheadServesTheSearchOfItsRootOnce)
{
    // These are baselines walked without a WalkAhead. The 5 are a.exe, B.EXE, dotted.dir\e.txt,
    // sub\c.exe and sub\deeper\d.exe; readme fails "*.*".
    const QStringList all = run(65, {"*.*"});
    const QStringList sub = run(65, {"*.*"}, "C:\\root\\sub");
    ASSERT_EQ(all.size(), 5);

    // The walk starts when the object is constructed, tied to this environment's FileSystem
    // object.
    WalkAhead ahead(environment->files(), QStringLiteral("C:\\root"));
    const auto other = prefix.open();
    EXPECT_EQ(ahead.take(other->files(), QStringLiteral("C:\\root"), true), nullptr);
    EXPECT_EQ(ahead.take(environment->files(), QStringLiteral("C:\\root"), false), nullptr);
    // A search rooted below the walk's root does not take the walk, and it gives the same result
    // as a plain run.
    EXPECT_EQ(run(65, {"*.*"}, "C:\\root\\sub", &ahead), sub);
    EXPECT_EQ(run(65, {"*.*"}, "C:\\root", &ahead), all); // takes the walk
    // Once taken, the walk cannot be taken again.
    EXPECT_EQ(ahead.take(environment->files(), QStringLiteral("C:\\root"), true), nullptr);
    EXPECT_EQ(run(65, {"*.*"}, "C:\\root", &ahead), all); // walks on its own
}

// Nobody takes it: the walk ends with its owner, even far into a large folder.
TEST_F(FileSearch, AWalkAheadNobodyTakesEndsWithItsOwner)
{
    // Nine thousand empty files make the walk still likely to be running when ahead leaves scope.
    // The test passes only if the destructor returns.
    for (int i = 0; i < 9000; ++i)
        QFile(prefix.hostPath(QStringLiteral("C:\\root\\sub\\many%1").arg(i)))
            .open(QIODevice::WriteOnly);
    WalkAhead ahead(environment->files(), QStringLiteral("C:\\root"));
}

} // namespace
