/*
 * Exercises the ignore list kept in Ignore.ini under a data folder. TIgnore::Load reads it,
 * creates it when it is absent, and rewrites it when lines are dropped. Contains and Remove match
 * keys without regard to case. Add and Save write the list back in the system code page, one CRLF
 * line per key, keeping the file's owner, group and mode. Load reports an unreadable or
 * non-regular file by throwing std::runtime_error. The last test covers splitIgnoreEntry, which
 * splits an entry at semicolons and line breaks outside a matching pair of quotes.
 */
#include "app/TIgnore.h"

#include "app/IgnoreEntryParts.h"
#include "support/HostileFiles.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veridon;
using veridon::test::readAll;
using veridon::test::TempDir;

TEST(TIgnore, MissingFileIsCreatedEmptyAtFirstLoad)
{
    TempDir dir;
    // The path is nested below the temporary folder and does not exist yet, so Load must create
    // the folders as well as an empty Ignore.ini.
    const QString data = dir.file(QStringLiteral("Teliq/Teliq Veridon"));
    TIgnore ignore(data);
    ignore.Load();
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/Ignore.ini")));
    EXPECT_TRUE(ignore.keys().isEmpty());
    // An empty list leaves a zero-byte file, not a file holding one blank CRLF line.
    EXPECT_EQ(readAll(ignore.filePath()), QByteArray());
}

TEST(TIgnore, LoadKeepsOnlyLinesWithExactlyOneSemicolon)
{
    TempDir dir;
    // Traced line by line: the first line and both halves of the last line (a lone CR also ends a
    // line) hold one semicolon each and are kept; the blank line, the line without a separator and
    // the Registry line, whose value adds a second semicolon, are dropped.
    dir.write(QStringLiteral("Ignore.ini"), "File;C:\\A.EXE\r\n"
                                            "\r\n"
                                            "no separator\n"
                                            "Registry Value;HKEY_CURRENT_USER\\Run Value=a;b\r\n"
                                            "Folder;C:\\Bad\rCookies;user@ads.example/\r\n");
    TIgnore ignore(dir.path());
    ignore.Load();
    EXPECT_EQ(ignore.keys(),
              (QStringList{QStringLiteral("File;C:\\A.EXE"), QStringLiteral("Folder;C:\\Bad"),
                           QStringLiteral("Cookies;user@ads.example/")}));
    // The file is rewritten without the dropped lines.
    EXPECT_EQ(readAll(ignore.filePath()),
              QByteArray("File;C:\\A.EXE\r\nFolder;C:\\Bad\r\nCookies;user@ads.example/\r\n"));
}

TEST(TIgnore, ACleanListIsReadWithoutBeingWrittenAgain)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("Ignore.ini"), "File;C:\\A.EXE\r\n");
    struct stat before
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    TIgnore ignore(dir.path());
    ignore.Load();
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    // An unchanged inode shows Load did not replace the file when every line was kept; the rewrite
    // seen in the previous test happens only when something was dropped.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ignore.keys(), QStringList{QStringLiteral("File;C:\\A.EXE")});
}

TEST(TIgnore, ContainsAndRemoveIgnoreCase)
{
    TempDir dir;
    // The first and third lines differ only in case, and Load keeps both as separate entries.
    dir.write(QStringLiteral("Ignore.ini"),
              "File;C:\\A.EXE\r\nFile;C:\\b.exe\r\nFile;c:\\a.exe\r\n");
    TIgnore ignore(dir.path());
    ignore.Load();
    EXPECT_TRUE(
        ignore.Contains(TIgnore::keyOf(QStringLiteral("File"), QStringLiteral("c:\\a.exe"))));
    // Contains compares the whole key, kind and path together, ignoring case, so the same path
    // under another kind does not match.
    EXPECT_TRUE(ignore.Contains(QStringLiteral("FILE;C:\\B.EXE")));
    EXPECT_FALSE(ignore.Contains(QStringLiteral("Folder;C:\\A.EXE")));

    ignore.Remove(QStringLiteral("file;c:\\A.exe")); // the first of the two
    // Remove dropped only the earliest case-insensitive match and left the later duplicate in its
    // place, with the order unchanged.
    EXPECT_EQ(ignore.keys(),
              (QStringList{QStringLiteral("File;C:\\b.exe"), QStringLiteral("File;c:\\a.exe")}));
    ignore.Remove(QStringLiteral("File;C:\\never.exe")); // absent: nothing happens
    EXPECT_EQ(ignore.keys().size(), 2);
}

TEST(TIgnore, SaveWritesSystemCodePageAndKeepsOtherNamesIntact)
{
    TempDir dir;
    {
        TIgnore ignore(dir.path());
        ignore.Load();
        ignore.Add(QStringLiteral("File;C:\\Caf\u00e9.exe"));
        ignore.Save();
        // Windows-1252: one byte per character, é = 0xE9.
        EXPECT_EQ(readAll(ignore.filePath()), QByteArray("File;C:\\Caf\xE9.exe\r\n"));
        // A name the code page cannot hold must not turn into "?".
        ignore.Add(QStringLiteral("File;C:\\\u0432\u0438\u0440\u0443\u0441.exe"));
        // The second Save must store a name outside that code page so that a fresh Load can match
        // it. The inner scope ends the first object before the file is read again.
        ignore.Save();
    }
    TIgnore again(dir.path());
    again.Load();
    // Both names are looked up in another letter case, so the check also covers case folding
    // beyond ASCII.
    EXPECT_TRUE(again.Contains(QStringLiteral("File;C:\\Caf\u00c9.EXE")));
    EXPECT_TRUE(again.Contains(QStringLiteral("file;c:\\\u0412\u0418\u0420\u0423\u0421.exe")));
}

TEST(TIgnore, UnreadableFileReachesTheCaller)
{
    TempDir dir;
    // A directory named Ignore.ini makes reading it fail, and that failure must leave Load as
    // std::runtime_error rather than be treated as a missing file.
    dir.mkdir(QStringLiteral("Ignore.ini")); // a folder where the file should be
    TIgnore ignore(dir.path());
    EXPECT_THROW(ignore.Load(), std::runtime_error);
}

TEST(TIgnore, AListThatIsNoPlainFileIsRefusedNamingIt)
{
    // A FIFO would block a plain open for reading, and a link loop cannot be resolved; both must
    // be refused before any read is attempted.
    for (const test::Hostile kind : {test::Hostile::Fifo, test::Hostile::EndlessLink}) {
        TempDir dir;
        const QString path = dir.file(QStringLiteral("Ignore.ini"));
        test::plant(kind, path);
        // The bounded run turns a Load that blocks on the FIFO into a failed check instead of a
        // hung test. The expected output is the exception text, which names the path.
        const test::BoundedRun run = test::runBounded([&] {
            TIgnore ignore(dir.path());
            ignore.Load();
            return QStringLiteral("loaded");
        });
        EXPECT_TRUE(run.finished) << test::nameOf(kind);
        EXPECT_EQ(run.output,
                  QStringLiteral("exception: Cannot read %1: not a regular file").arg(path))
            << test::nameOf(kind);
    }
}

TEST(TIgnore, SavingKeepsTheOwnerGroupAndModeOfTheFile)
{
    // Giving a file to another user needs root, so the test skips otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    TempDir dir;
    const QString path = dir.write(QStringLiteral("Ignore.ini"), "File;C:\\A.EXE\r\n");
    // These ids are not root's 0, so the checks below would fail if Save left the file owned by
    // the root process that wrote it.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    TIgnore ignore(dir.path());
    ignore.Load();
    ignore.Add(QStringLiteral("File;C:\\B.EXE"));
    ignore.Save();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    // Only the permission bits are compared; the file-type bits of st_mode are masked off.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readAll(path), QByteArray("File;C:\\A.EXE\r\nFile;C:\\B.EXE\r\n"));
}

TEST(IgnoreEntryParts, SplitsAtSemicolonsAndLineBreaksOutsideMatchingQuotes)
{
    struct Case
    {
        const char* entry;
        QStringList parts;
    };
    // A separator is protected only inside a matching pair of the same quote character, and CRLF
    // separates like a semicolon. Empty parts from leading, trailing or doubled semicolons are
    // dropped, so an empty entry yields no parts at all.
    const Case cases[] = {
        {"File;C:\\A.EXE", {"File", "C:\\A.EXE"}},
        {"Registry Data;\"HKCU\\Run Value=a;b\"", {"Registry Data", "\"HKCU\\Run Value=a;b\""}},
        {"Folder;'C:\\x;y'", {"Folder", "'C:\\x;y'"}},
        // A quote without its partner is a character like any other.
        {"File;C:\\it's;here", {"File", "C:\\it's", "here"}},
        {"File;\"C:\\a'b;c\"", {"File", "\"C:\\a'b;c\""}},
        {";;File;;", {"File"}},
        {"File;", {"File"}},
        {"File\r\nC:\\B.EXE", {"File", "C:\\B.EXE"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitIgnoreEntry(QString::fromUtf8(c.entry)), c.parts) << c.entry;
}
