/*
 * Tests FolderHandle, a handle to one opened folder through which names are listed, stat-ed,
 * opened and removed relative to that folder. The fixture builds C:\f holding two files, a
 * subfolder, links to a file and to a folder outside the prefix, and a pipe. It then opens the
 * Environment and the handle that every test starts from. The tests check that links and pipes are
 * reported but never opened through, and that removing a link leaves its target alone. They also
 * check that a folder swapped for a link after opening, or a file changed since its stat, is not
 * acted on elsewhere, and that names no Windows path can carry are reached by their aliases.
 */
#include "platform/FolderHandle.h"

#include "platform/Environment.h"
#include "support/FixturePrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veridon;
using veridon::test::FixturePrefix;
using veridon::test::readAll;
using veridon::test::TempDir;

namespace {

// ASSERT_EQ in a void helper returns only from the helper, so the caller carries on after a failed
// symlink.
void link(const QString& target, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()),
              0);
}

class FolderHandleTest : public ::testing::Test
{
protected:
    // Every host entry is created before prefix.open(), and the handle is opened last. A fatal
    // failure here keeps gtest from running the test body with a null handle.
    void SetUp() override
    {
        prefix.addFile(QStringLiteral("C:\\f\\plain.txt"), "plain");
        prefix.addFile(QStringLiteral("C:\\f\\Mixed Case.TXT"), "mixed");
        prefix.addFolder(QStringLiteral("C:\\f\\sub"));
        // The secret lives in a separate temporary folder outside the prefix, so anything reaching
        // it has left C:\f.
        secret = outside.write(QStringLiteral("secret/secret.txt"), "the user's");
        link(secret, prefix.hostPath(QStringLiteral("C:\\f\\to-file")));
        link(outside.file(QStringLiteral("secret")),
             prefix.hostPath(QStringLiteral("C:\\f\\to-folder")));
        ASSERT_EQ(
            ::mkfifo(QFile::encodeName(prefix.hostPath(QStringLiteral("C:\\f\\pipe"))).constData(),
                     0600),
            0);
        environment = prefix.open();
        folder = environment->files().openFolder(QStringLiteral("C:\\f"));
        ASSERT_TRUE(folder);
    }

    // Declared before environment and folder, prefix and outside are destroyed after them, so the
    // host folders outlive the handle.
    FixturePrefix prefix;
    TempDir outside;
    QString secret;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<FolderHandle> folder;
};

} // namespace

TEST_F(FolderHandleTest, SeesEntriesAsTheyAreAndNeverOpensThroughALink)
{
    std::map<QString, FileEntry> entries;
    ASSERT_TRUE(folder->list([&](const FileEntry& entry) {
        entries[entry.name] = entry;
        return true;
    }));
    // Six entries: plain.txt, Mixed Case.TXT, sub, to-file, to-folder and pipe.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries["to-folder"].isLink);
    EXPECT_FALSE(entries["to-folder"].isDirectory()); // the link's own attributes
    EXPECT_TRUE(entries["to-file"].isLink);
    EXPECT_TRUE(entries["pipe"].isSpecial);
    EXPECT_TRUE(entries["sub"].isDirectory());
    EXPECT_EQ(entries["plain.txt"].size, 5u);
    EXPECT_EQ(folder->path(), QStringLiteral("C:\\f"));

    EXPECT_FALSE(folder->openFolder(QStringLiteral("to-folder")));
    EXPECT_FALSE(folder->openRead(QStringLiteral("to-file")));
    EXPECT_FALSE(folder->openRead(QStringLiteral("pipe"))); // and does not wait for a writer
    // Names that climb out of the folder with ".." are refused, whether to a file or to the parent
    // itself.
    EXPECT_FALSE(folder->openRead(QStringLiteral("..\\secret")));
    EXPECT_FALSE(folder->openFolder(QStringLiteral("..")));
    // The name is matched ignoring case, and path() reports the host spelling "sub".
    const auto sub = folder->openFolder(QStringLiteral("SUB"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->path(), QStringLiteral("C:\\f\\sub"));
    const auto reader = folder->openRead(QStringLiteral("mixed case.txt"));
    ASSERT_TRUE(reader);
    // The reader and a stat under the host spelling report the same version, so both reached the
    // same file.
    EXPECT_EQ(reader->version(), folder->stat(QStringLiteral("Mixed Case.TXT"))->version());
}

TEST_F(FolderHandleTest, LinksAreDeletedAsLinksAndTheirTargetsLeftAlone)
{
    QFile::setPermissions(secret, QFile::ReadOwner);
    // The target is left with owner read only. Had clearing the attributes followed the link, the
    // target would have gained write permission.
    EXPECT_EQ(folder->setAttributes(QStringLiteral("to-file"), 0), FileError::None);
    EXPECT_EQ(QFileInfo(secret).permissions() & QFile::WriteOwner, 0); // untouched
    // removeFolder does not follow a link to a folder, while deleteFile removes the link itself.
    EXPECT_EQ(folder->removeFolder(QStringLiteral("to-folder")), FileError::Other);
    EXPECT_EQ(folder->deleteFile(QStringLiteral("to-folder")), FileError::None);
    EXPECT_EQ(folder->deleteFile(QStringLiteral("to-file")), FileError::None);
    EXPECT_EQ(folder->deleteFile(QStringLiteral("pipe")), FileError::None);
    // deleteFile on a real folder is AccessDenied.
    EXPECT_EQ(folder->deleteFile(QStringLiteral("sub")), FileError::AccessDenied);
    EXPECT_EQ(readAll(secret), "the user's");
    EXPECT_TRUE(QFileInfo::exists(outside.file(QStringLiteral("secret"))));
    EXPECT_FALSE(QFileInfo(prefix.hostPath(QStringLiteral("C:\\f\\to-file"))).isSymLink());
}

TEST_F(FolderHandleTest, AFolderSwappedForALinkAfterOpeningSendsNothingElsewhere)
{
    const auto sub = folder->openFolder(QStringLiteral("sub"));
    ASSERT_TRUE(sub);
    prefix.addFile(QStringLiteral("C:\\f\\sub\\x.dat"), "threat");
    outside.write(QStringLiteral("secret/x.dat"), "the user's x");
    // Between the check and the change the folder becomes a link elsewhere.
    const QString subHost = prefix.hostPath(QStringLiteral("C:\\f\\sub"));
    // The real folder is moved aside and a link to the outside folder takes its name after sub was
    // opened.
    ASSERT_TRUE(QDir().rename(subHost, subHost + QStringLiteral(".moved")));
    link(outside.file(QStringLiteral("secret")), subHost);

    const auto entry = sub->stat(QStringLiteral("x.dat"));
    ASSERT_TRUE(entry);
    // The handle still refers to the moved folder. The delete must remove sub.moved/x.dat and
    // leave the outside copy alone.
    EXPECT_EQ(sub->deleteFile(QStringLiteral("x.dat"), entry->version()), FileError::None);
    EXPECT_EQ(readAll(outside.file(QStringLiteral("secret/x.dat"))), "the user's x");
    EXPECT_FALSE(QFileInfo::exists(subHost + QStringLiteral(".moved/x.dat")));
}

TEST_F(FolderHandleTest, AFileChangedOrReplacedSinceItWasCheckedIsLeftAlone)
{
    const QString host = prefix.hostPath(QStringLiteral("C:\\f\\plain.txt"));
    const auto checked = folder->stat(QStringLiteral("plain.txt"));
    ASSERT_TRUE(checked);
    ::usleep(20000); // past the file system's clock step
    // Another file in its place, which may well get the freed inode number.
    QFile::remove(host);
    prefix.addFile(QStringLiteral("C:\\f\\plain.txt"), "other");
    // The version taken before the replacement no longer matches, so the delete is refused and the
    // new file stays.
    EXPECT_EQ(folder->deleteFile(QStringLiteral("plain.txt"), checked->version()),
              FileError::Changed);
    EXPECT_EQ(readAll(host), "other");
    // The same file, written to since.
    const auto rechecked = folder->stat(QStringLiteral("plain.txt"));
    ::usleep(20000);
    QFile append(host);
    ASSERT_TRUE(append.open(QIODevice::Append));
    append.write(" and more");
    append.close();
    EXPECT_EQ(folder->deleteFile(QStringLiteral("plain.txt"), rechecked->version()),
              FileError::Changed);
    // Only a version taken just now lets the delete through.
    EXPECT_EQ(folder->deleteFile(QStringLiteral("plain.txt"),
                                 folder->stat(QStringLiteral("plain.txt"))->version()),
              FileError::None);
    EXPECT_FALSE(QFileInfo::exists(host));
}

TEST_F(FolderHandleTest, NeverEntersTheHostsPseudoFileSystems)
{
    const auto root = environment->files().openFolder(QStringLiteral("Z:\\"));
    ASSERT_TRUE(root);
    for (const char* pseudo : {"proc", "sys", "dev", "run"})
        EXPECT_FALSE(root->openFolder(QString::fromLatin1(pseudo))) << pseudo;
    // A path that passes through a pseudo file system is refused as well, not just the names at
    // the root.
    EXPECT_FALSE(environment->files().openFolder(QStringLiteral("Z:\\dev\\shm")));
    // An ordinary root folder such as tmp still opens.
    EXPECT_TRUE(root->openFolder(QStringLiteral("tmp")));
}

TEST_F(FolderHandleTest, NamesNoWindowsPathCanCarryAreReachedByTheirAlias)
{
    // As the file system names them (FileSystem.NamesNoWindowsPathCanCarry...).
    const QByteArray host = QFile::encodeName(prefix.hostPath(QStringLiteral("C:\\f")));
    // A file name with a backslash, a name with undecodable bytes, and a folder name with a
    // backslash are made on the host with raw bytes.
    const QByteArray file = host + "/a\\b.txt";
    const QByteArray undecodable = host + "/\xff\xfe"
                                          "bad.txt";
    const QByteArray folderName = host + "/x\\y";
    for (const QByteArray& path : {file, undecodable}) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "abc", 3), 3);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir(folderName.constData(), 0755), 0);

    std::map<QString, FileEntry> entries;
    // The result of list is not checked here. Only the aliases it reports matter.
    folder->list([&](const FileEntry& entry) {
        entries[entry.name] = entry;
        return true;
    });
    EXPECT_TRUE(entries.count(QStringLiteral("A_B~~ORK.TXT")));
    EXPECT_TRUE(entries.count(QStringLiteral("__BA~GD1.TXT")));
    EXPECT_TRUE(entries.count(QStringLiteral("X_Y~~XF3")));

    // The alias is found in lower case and reported in its listed form.
    ASSERT_TRUE(folder->stat(QStringLiteral("a_b~~ork.txt")));
    EXPECT_EQ(folder->stat(QStringLiteral("a_b~~ork.txt"))->name, QStringLiteral("A_B~~ORK.TXT"));
    EXPECT_TRUE(folder->openRead(QStringLiteral("__BA~GD1.TXT")));
    // A folder is opened by its alias, and path() reports the alias as its name.
    const auto inner = folder->openFolder(QStringLiteral("X_Y~~XF3"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->path(), QStringLiteral("C:\\f\\X_Y~~XF3"));
    EXPECT_EQ(folder->deleteFile(QStringLiteral("A_B~~ORK.TXT")), FileError::None);
    EXPECT_EQ(folder->deleteFile(QStringLiteral("__BA~GD1.TXT")), FileError::None);
    EXPECT_EQ(folder->removeFolder(QStringLiteral("X_Y~~XF3")), FileError::None);
    struct stat st
    {
    };
    // lstat must fail on each raw host path, so all three deletions took effect on the host names
    // behind the aliases.
    for (const QByteArray& path : {file, undecodable, folderName})
        EXPECT_NE(::lstat(path.constData(), &st), 0) << path.constData();
}
