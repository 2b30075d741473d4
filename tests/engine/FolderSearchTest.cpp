/*
 * Exercises TFileSearch over a fixture drive. A fixture builds a small tree under C:\root, and
 * each search is given a root, include bits and name masks. Results are collected through the
 * OnFound and OnFinished callbacks that Execute calls. The tests cover exclusion masks, size
 * filters, an accept callback that can throw, stopping from inside a callback, and folder-change
 * reports with symbolic links. They also cover the OnFoundAhead look-ahead, which announces items
 * before they are reported, across folders split into several listing parts.
 */
#include "engine/files/FolderWalk.h"
#include "engine/files/TFileSearch.h"
#include "support/FixturePrefix.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace veridon;
using veridon::test::FixturePrefix;

namespace {

class FolderSearch : public ::testing::Test
{
protected:
    // Six files of 1 to 6 bytes, nested up to two levels under C:\root, plus one empty folder; the
    // size-filter cases below select on these byte counts.
    FolderSearch()
    {
        prefix.addFile(QStringLiteral("C:\\root\\a.exe"), "1");
        prefix.addFile(QStringLiteral("C:\\root\\B.EXE"), "12");
        prefix.addFile(QStringLiteral("C:\\root\\noext"), "123");
        prefix.addFile(QStringLiteral("C:\\root\\one\\c.exe"), "1234");
        prefix.addFile(QStringLiteral("C:\\root\\one\\deep\\d.exe"), "12345");
        prefix.addFile(QStringLiteral("C:\\root\\two\\e.txt"), "123456");
        prefix.addFolder(QStringLiteral("C:\\root\\two\\one"));
        env = prefix.open();
    }

    // Runs a search and returns "Path+Name" of every found item, in order.
    QStringList run(TFileSearch& search)
    {
        QStringList found;
        // The lambdas capture the local list and the fixture by reference, so they are only valid
        // during this Execute call; running the returned search again without new callbacks would
        // touch a dead list.
        search.OnFound = [&](const TFileInformations& item) {
            found.append(item.Path + item.Name);
        };
        search.OnFinished = [&](const TSearchStatistics& statistics) {
            // finished counts across every run in one test, so a test that runs two searches
            // expects 2.
            stats = statistics;
            ++finished;
        };
        search.Execute();
        return found;
    }

    TFileSearch make(const char* root, quint8 bits, QStringList masks)
    {
        TFileSearch search(env->files());
        search.RootPath = QString::fromLatin1(root);
        search.IncludeBits = bits;
        search.FileNames = std::move(masks);
        return search;
    }

    FixturePrefix prefix;
    std::unique_ptr<Environment> env;
    TSearchStatistics stats;
    int finished = 0;
};

// Listing order is not assumed, so results are sorted before they are compared.
[[maybe_unused]] QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST_F(FolderSearch, ExcludedMasksSizeFilterAndAcceptCallback)
{
    // Exclusions ignore case: "*.TXT" drops e.txt and "b.*" drops B.EXE, while "*" still takes the
    // extensionless file.
    TFileSearch search = make("C:\\root", 65, {QStringLiteral("*")});
    search.ExcludedFiles = {QStringLiteral("*.TXT"), QStringLiteral("b.*")};
    EXPECT_EQ(sorted(run(search)),
              (QStringList{QStringLiteral("C:\\root\\a.exe"), QStringLiteral("C:\\root\\noext"),
                           QStringLiteral("C:\\root\\one\\c.exe"),
                           QStringLiteral("C:\\root\\one\\deep\\d.exe")}));

    // Mode 0 keeps files no larger than SizeLimit: with a limit of 2 only a.exe (1 byte) and B.EXE
    // (2 bytes) remain.
    TFileSearch small = make("C:\\root", 65, {QStringLiteral("*")});
    small.SizeFilter = true;
    small.SizeFilterMode = 0;
    small.SizeLimit = 2;
    EXPECT_EQ(sorted(run(small)),
              (QStringList{QStringLiteral("C:\\root\\B.EXE"), QStringLiteral("C:\\root\\a.exe")}));
    // Mode 1 keeps files of at least SizeLimit: with a limit of 5 only d.exe (5 bytes) and e.txt
    // (6 bytes) remain.
    TFileSearch large = make("C:\\root", 65, {QStringLiteral("*")});
    large.SizeFilter = true;
    large.SizeFilterMode = 1;
    large.SizeLimit = 5;
    EXPECT_EQ(sorted(run(large)), (QStringList{QStringLiteral("C:\\root\\one\\deep\\d.exe"),
                                               QStringLiteral("C:\\root\\two\\e.txt")}));
    // Any other mode reports nothing at all.
    TFileSearch badMode = make("C:\\root", 65, {QStringLiteral("*")});
    badMode.SizeFilter = true;
    badMode.SizeFilterMode = 2;
    EXPECT_TRUE(run(badMode).isEmpty());

    // An exception from OnAccept rejects just that entry and the search goes on. c.exe (4 bytes)
    // would pass the size check but throws, and a.exe (1 byte) fails it, which leaves B.EXE and
    // d.exe.
    TFileSearch accept = make("C:\\root", 65, {QStringLiteral("*.exe")});
    accept.OnAccept = [](const TFileInformations& item) {
        if (item.Name == QLatin1String("c.exe"))
            throw std::runtime_error("one bad entry");
        return item.Size >= 2;
    };
    EXPECT_EQ(sorted(run(accept)), (QStringList{QStringLiteral("C:\\root\\B.EXE"),
                                                QStringLiteral("C:\\root\\one\\deep\\d.exe")}));
}

TEST_F(FolderSearch, StopFromTheFoundCallback)
{
    TFileSearch search = make("C:\\root", 65, {QStringLiteral("*")});
    QStringList found;
    search.OnFound = [&](const TFileInformations& item) {
        found.append(item.Name);
        // Stop is called inside OnFound, so the run ends after this first item; Execute still
        // returns true and OnFinished still fires once.
        search.Stop();
    };
    search.OnFinished = [&](const TSearchStatistics&) { ++finished; };
    EXPECT_TRUE(search.Execute());
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(finished, 1);
    // The flag is cleared by the next run.
    found.clear();
    search.OnFound = [&](const TFileInformations& item) { found.append(item.Name); };
    // The same object runs again and finds all six files; the empty folder two\one is not an item
    // with these bits.
    search.Execute();
    EXPECT_EQ(found.size(), 6);
}

TEST_F(FolderSearch, FolderChangesAndLinkedFoldersNotEntered)
{
    // Two links are made on the host side after the environment was opened. One points to a folder
    // outside the prefix and one points back to its parent, which would loop if followed.
    test::TempDir outside;
    outside.write(QStringLiteral("elsewhere.exe"), "x");
    const QString linkHost = prefix.hostPath(QStringLiteral("C:\\root\\linked"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(linkHost).constData()),
              0);
    ASSERT_EQ(
        ::symlink(
            "..",
            QFile::encodeName(prefix.hostPath(QStringLiteral("C:\\root\\one\\up"))).constData()),
        0);
    // With these bits the links are reported as found items but never entered. Nothing under them
    // appears, and OnFolderChange names only the five real folders: root, one, one\deep, two and
    // two\one, starting with the root.
    TFileSearch search = make("C:\\root", 81, {QStringLiteral("*")});
    QStringList folders;
    search.OnFolderChange = [&](const QString& folder) { folders.append(folder); };
    const QStringList found = run(search);
    EXPECT_TRUE(found.contains(QStringLiteral("C:\\root\\linked")));
    EXPECT_TRUE(found.contains(QStringLiteral("C:\\root\\one\\up")));
    EXPECT_FALSE(found.contains(QStringLiteral("C:\\root\\linked\\elsewhere.exe")));
    EXPECT_EQ(folders.first(), QStringLiteral("C:\\root"));
    EXPECT_FALSE(folders.contains(QStringLiteral("C:\\root\\linked")));
    EXPECT_EQ(folders.size(), 5);

    // A root that does not exist yields no items, but OnFinished still runs, which brings finished
    // to 2 for the two searches.
    TFileSearch missing = make("C:\\nowhere", 81, {QStringLiteral("*")});
    EXPECT_TRUE(run(missing).isEmpty());
    EXPECT_EQ(finished, 2);
}

// Folders larger than one listing part and a look-ahead that spans folders.
TEST(FolderSearchAhead, SeesEveryItemBeforeItIsReportedAndInTheSameOrder)
{
    FixturePrefix prefix;
    // Twice the listing part size plus seven forces the big folder to be read in three parts, and
    // the thirty small folders give the look-ahead boundaries to cross.
    const int bigCount = int(FolderWalk::kPartSize) * 2 + 7;
    for (int i = 0; i < bigCount; ++i)
        prefix.addFile(QStringLiteral("C:\\tree\\big\\f%1.dat").arg(i), "x");
    for (int folder = 0; folder < 30; ++folder)
        for (int i = 0; i < 20; ++i)
            prefix.addFile(QStringLiteral("C:\\tree\\small%1\\g%2.dat").arg(folder).arg(i), "x");
    const std::unique_ptr<Environment> env = prefix.open();

    TFileSearch search(env->files());
    search.RootPath = QStringLiteral("C:\\tree");
    search.IncludeBits = Include::Recursive | Include::PlainFiles;
    QStringList announced;
    QStringList reported;
    qsizetype mostAhead = 0;
    search.OnFoundAhead = [&](const TFileInformations& item) {
        announced.append(item.Path + item.Name);
    };
    // Each report must already have been announced at the same index, so announcements lead
    // reports and keep their order; mostAhead records the largest lead.
    search.OnFound = [&](const TFileInformations& item) {
        reported.append(item.Path + item.Name);
        // Announced first, and never more than the look-ahead in front.
        ASSERT_GE(announced.size(), reported.size());
        EXPECT_EQ(announced[reported.size() - 1], reported.last());
        mostAhead = std::max(mostAhead, announced.size() - reported.size());
    };
    search.Execute();
    EXPECT_EQ(reported.size(), bigCount + 30 * 20);
    EXPECT_EQ(announced, reported);
    EXPECT_LE(mostAhead, TFileSearch::kLookAhead);
    // The look-ahead is used, also across folder boundaries.
    EXPECT_GE(mostAhead, TFileSearch::kLookAhead - 1);
    // Folder by folder: each folder's files come together, the big one's
    // parts included.
    QStringList folders;
    for (const QString& path : reported) {
        // This counts runs of equal parent folders. A total of 31 means each of the 31 folders
        // forms one unbroken run, so no folder's files are interleaved with another's.
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('\\')));
        if (folders.isEmpty() || folders.last() != folder)
            folders.append(folder);
    }
    EXPECT_EQ(folders.size(), 31);

    // A stop ends the reports at once, whatever was announced.
    reported.clear();
    // Stopping at the third report ends reporting, even though more items were already announced
    // through OnFoundAhead.
    search.OnFound = [&](const TFileInformations& item) {
        reported.append(item.Name);
        if (reported.size() == 3)
            search.Stop();
    };
    search.Execute();
    EXPECT_EQ(reported.size(), 3);
}
