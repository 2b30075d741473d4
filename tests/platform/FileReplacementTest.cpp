// Atomic rewrites keep the owner, group and mode of the file they replace.
#include "platform/FileReplacement.h"

#include "platform/HostFiles.h"
#include "platform/posix/PrefixUrlCache.h"
#include "platform/posix/ProcProcessTable.h"
#include "support/FixturePrefix.h"
#include "support/TempDir.h"
#include "support/UrlCacheWriter.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veridon;
using namespace veridon::test;

namespace {

// Owner and group given to each file before its rewrite. The rewrite runs as root, so a new file
// left with its creator's ids would show 0 here instead.
constexpr uid_t kOtherUser = 4321;
constexpr gid_t kOtherGroup = 8765;

// Uses lstat, so a link in the path's place reports the link itself. A failed call is recorded as
// a test failure, and the zeroed struct is still returned.
struct stat statOf(const QString& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// ASSERT_* in a void helper only returns from the helper, so the caller goes on after a failed
// chown or chmod.
void handOver(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chown(name.constData(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(name.constData(), mode), 0);
}

// Everything in `folder` but the names given.
QStringList strayFiles(const QString& folder, const QStringList& expected)
{
    // Hidden and System are included so that no leftover is missed for having a hidden name.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    for (const QString& name : expected)
        names.removeAll(name);
    return names;
}

} // namespace

// For each of the four ways a file gets rewritten, the file is handed to another owner and group
// with mode 0640. The rewrite must change its content yet keep all of those.
TEST(FileReplacement, EveryRewriteByRootKeepsTheOwnerGroupAndModeOfTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";

    // what labels failure messages. prepare makes the file inside the given prefix and returns its
    // path with a call that rewrites it.
    struct Site
    {
        const char* what;
        // Makes the file and returns its path and a call that rewrites it.
        std::function<std::pair<QString, std::function<void()>>(FixturePrefix&)> prepare;
    };
    const Site sites[] = {
        {"a file replaced directly",
         [](FixturePrefix& prefix) {
             const QString path = prefix.path() + QStringLiteral("/own.ini");
             // The file starts empty, so writing "new" changes its content.
             QFile(path).open(QIODevice::WriteOnly);
             return std::pair{path,
                              std::function<void()>([path] { replaceHostFile(path, "new"); })};
         }},
        {"user.reg changed through the registry",
         [](FixturePrefix& prefix) {
             const QString path = prefix.path() + QStringLiteral("/user.reg");
             // Captures prefix by reference. This holds only because rewrite is called in the same
             // loop pass, while that prefix is still alive.
             return std::pair{path, std::function<void()>([&prefix] {
                                  prefix.open()->registry().writeString(
                                      RegRoot::CurrentUser, QStringLiteral("Software\\Demo"),
                                      QStringLiteral("v"), QStringLiteral("1"));
                              })};
         }},
        {"system.reg changed through the registry",
         [](FixturePrefix& prefix) {
             const QString path = prefix.path() + QStringLiteral("/system.reg");
             return std::pair{path, std::function<void()>([&prefix] {
                                  // Deletes the HKLM key that the loop adds before each site, so
                                  // system.reg must change.
                                  prefix.open()->registry().deleteKeyTree(
                                      RegRoot::LocalMachine, QStringLiteral("Software\\Demo"));
                              })};
         }},
        {"a cookie index losing an entry",
         [](FixturePrefix& prefix) {
             const QString folder = prefix.path() + QStringLiteral("/INetCookies");
             QDir().mkpath(folder);
             CacheIndexPlan plan;
             // A single record, so deleting that URL leaves an index whose bytes differ from
             // these.
             plan.records = {{"Cookie:ann@ads.example/", "AAAA1111.txt", 0x00100000, 20}};
             const QString path = folder + QStringLiteral("/index.dat");
             QFile out(path);
             out.open(QIODevice::WriteOnly);
             out.write(writeCacheIndex(plan).bytes);
             return std::pair{path, std::function<void()>([folder] {
                                  ProcProcessTable processes;
                                  PrefixUrlCache cache(
                                      [folder] {
                                          return std::vector<UrlCacheContainer>{
                                              {QStringLiteral("C:\\cookies"), folder, true}};
                                      },
                                      [] { return QStringLiteral("ann"); }, &processes);
                                  // The deletion must report success; otherwise the index stays as
                                  // written and the content check below fails.
                                  EXPECT_TRUE(
                                      cache.deleteEntry(QStringLiteral("Cookie:ann@ads.example/")));
                              })};
         }},
    };
    for (const Site& site : sites) {
        // A fresh prefix for each site, so no site sees another's files or registry.
        FixturePrefix prefix;
        // Gives every prefix the HKLM key that the system.reg site deletes.
        prefix.addRegistryText(QStringLiteral("[HKLM\\Software\\Demo]\n\"x\"=\"y\"\n"));
        auto [path, rewrite] = site.prepare(prefix);
        handOver(path, 0640);
        const QByteArray before = readAll(path);
        rewrite();
        // The content must differ, which shows a rewrite happened rather than the file being left
        // alone with its metadata.
        EXPECT_NE(readAll(path), before) << site.what;
        const struct stat after = statOf(path);
        // With lstat, this proves the path holds a plain file, not a link.
        EXPECT_TRUE(S_ISREG(after.st_mode)) << site.what;
        EXPECT_EQ(after.st_uid, kOtherUser) << site.what;
        EXPECT_EQ(after.st_gid, kOtherGroup) << site.what;
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file type bits.
        EXPECT_EQ(after.st_mode & 07777, 0640u) << site.what;
    }
}

TEST(FileReplacement, ALinkInThePlaceOfTheFileIsReplacedItselfNeverWrittenThrough)
{
    TempDir dir;
    // The target gets mode 0604, which the rewritten link path is expected to take over.
    const QString target = dir.write("elsewhere/target.reg", "precious");
    ::chmod(QFile::encodeName(target).constData(), 0604);
    const QString link = dir.file("user.reg");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);

    replaceHostFile(link, "replacement");
    // The target keeps its content, so the write did not go through the link.
    EXPECT_EQ(readAll(target), QByteArray("precious"));
    EXPECT_EQ(readAll(link), QByteArray("replacement"));
    const struct stat st = statOf(link);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0604u); // the mode the linked file had
}

TEST(FileReplacement, ANewFileGetsTheUsualModeAndAFailedOneLeavesNothingBehind)
{
    TempDir dir;
    // Sets umask 027 and keeps the old mask to restore it just after.
    const mode_t mask = ::umask(027);
    replaceHostFile(dir.file("new.ini"), "fresh");
    ::umask(mask);
    EXPECT_EQ(readAll(dir.file("new.ini")), QByteArray("fresh"));
    // A new file gets 0666 less the umask: 0666 & ~027 = 0640.
    EXPECT_EQ(statOf(dir.file("new.ini")).st_mode & 07777, 0640u);

    // A folder where the file should be: the commit fails, naming the file, and
    // neither the folder nor a temporary file is left changed behind.
    const QString folder = dir.mkdir("Ignore.ini");
    try {
        replaceHostFile(folder, "text");
        FAIL() << "a folder cannot be replaced by a file";
    } catch (const HostFileError& e) {
        // The error carries the target path itself, not the path of any temporary file.
        EXPECT_EQ(e.path(), folder);
        EXPECT_TRUE(
            QString::fromStdString(e.what()).startsWith(QStringLiteral("Cannot write ") + folder));
    }
    // The folder still stands after the failed replacement.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(strayFiles(dir.path(), {QStringLiteral("new.ini"), QStringLiteral("Ignore.ini")}),
              QStringList());

    {
        // Written but never committed. When this object goes out of scope, the file keeps "fresh"
        // and no temporary file is left.
        FileReplacement dropped(dir.file("new.ini"));
        dropped.write("never committed");
    }
    EXPECT_EQ(readAll(dir.file("new.ini")), QByteArray("fresh"));
    EXPECT_EQ(strayFiles(dir.path(), {QStringLiteral("new.ini"), QStringLiteral("Ignore.ini")}),
              QStringList());
}
