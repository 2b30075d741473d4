/*
 * Tests the Windows view of a Wine-style prefix that an Environment builds. It covers resolving
 * Windows paths to host paths without regard to case, mapping host paths back to drive letters,
 * and listing entries with Windows attributes and times. It also covers reading through readFile,
 * map and openRead, and changes that report FileError codes. Each test lays out host files,
 * folders and drives through FixturePrefix before calling open(), so the Environment starts from
 * the finished layout. The last two tests pin the short aliases wineShortName gives host names no
 * Windows path can carry, and check that listings, lookups and toWindowsPath use those aliases.
 */
#include "platform/Environment.h"
#include "platform/posix/WineShortNames.h"
#include "support/FixturePrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace veridon;
using veridon::test::FixturePrefix;

namespace {

// Collects a listing into a map keyed by entry name, so the order the callback sees does not
// matter. Returning true from the callback asks for the listing to go on. A false result from list
// is recorded as a failure, and whatever was gathered so far is still returned.
std::map<QString, FileEntry> listAll(const FileSystem& files, const QString& folder)
{
    std::map<QString, FileEntry> entries;
    EXPECT_TRUE(files.list(folder, [&](const FileEntry& entry) {
        entries[entry.name] = entry;
        return true;
    })) << folder.toStdString();
    return entries;
}

} // namespace

TEST(FileSystem, ResolvesComponentsWithoutRegardToCaseAndBothSeparators)
{
    FixturePrefix prefix;
    const QString host =
        prefix.addFile(QStringLiteral("C:\\Windows\\System32\\Drivers\\Evil.SYS"), "x");
    auto env = prefix.open();
    const FileSystem& files = env->files();
    for (const char* path :
         {"C:\\Windows\\System32\\Drivers\\Evil.SYS", "c:\\WINDOWS\\system32\\drivers\\evil.sys",
          "C:/windows/SYSTEM32/drivers/EVIL.sys",
          "C:\\windows\\\\system32\\.\\x\\..\\drivers\\evil.sys",
          "\\??\\C:\\windows\\system32\\drivers\\evil.sys"}) {
        EXPECT_TRUE(files.exists(QString::fromLatin1(path))) << path;
        EXPECT_EQ(QFileInfo(files.toHostPath(QString::fromLatin1(path))).canonicalFilePath(),
                  QFileInfo(host).canonicalFilePath())
            << path;
    }
    EXPECT_FALSE(files.exists(QStringLiteral("C:\\windows\\system32\\drivers\\other.sys")));
    EXPECT_FALSE(files.exists(QStringLiteral("Q:\\anything")));
    EXPECT_FALSE(files.exists(QStringLiteral("relative\\path")));
    // An unknown drive letter yields an empty host path rather than a guess.
    EXPECT_TRUE(files.toHostPath(QStringLiteral("Q:\\x")).isEmpty());
    // Missing components are kept as written after the resolved part.
    EXPECT_TRUE(files.toHostPath(QStringLiteral("c:\\WINDOWS\\New Dir\\f.txt"))
                    .endsWith(QLatin1String("/drive_c/Windows/New Dir/f.txt")));
}

TEST(FileSystem, ExactCaseWinsOverOtherSpellings)
{
    FixturePrefix prefix;
    prefix.addFile(QStringLiteral("C:\\dir\\a.txt"), "lower");
    // The host file system tells the two names apart. Exact spelling must pick between them, while
    // a folder component such as "DIR" still matches "dir" ignoring case.
    prefix.addFile(QStringLiteral("C:\\dir\\A.TXT"), "upper");
    auto env = prefix.open();
    EXPECT_EQ(env->files().readFile(QStringLiteral("C:\\dir\\A.TXT")).value(), QByteArray("upper"));
    EXPECT_EQ(env->files().readFile(QStringLiteral("C:\\DIR\\a.txt")).value(), QByteArray("lower"));
}

TEST(FileSystem, HostPathsMapToTheirDriveElseZ)
{
    FixturePrefix prefix;
    prefix.addFile(QStringLiteral("C:\\windows\\win.ini"), "");
    // Drive d: points inside drive_c, so a file under drive_c/windows lies on both drives.
    prefix.addDrive(QLatin1Char('d'), prefix.path() + QStringLiteral("/drive_c/windows"));
    auto env = prefix.open();
    const FileSystem& files = env->files();
    // The expected Windows paths are derived from the canonical host path of drive_c.
    const QString driveC =
        QFileInfo(prefix.path() + QStringLiteral("/drive_c")).canonicalFilePath();
    EXPECT_EQ(files.toWindowsPath(driveC + QStringLiteral("/users/x.txt")),
              QStringLiteral("C:\\users\\x.txt"));
    EXPECT_EQ(files.toWindowsPath(driveC), QStringLiteral("C:\\"));
    // The drive with the deepest folder wins.
    EXPECT_EQ(files.toWindowsPath(driveC + QStringLiteral("/windows/win.ini")),
              QStringLiteral("D:\\win.ini"));
    // A host path under no prefix drive falls back to z:, which here names the host root.
    EXPECT_EQ(files.toWindowsPath(QStringLiteral("/usr/bin/env")),
              QStringLiteral("Z:\\usr\\bin\\env"));
    EXPECT_EQ(files.toWindowsPath(QStringLiteral("/")), QStringLiteral("Z:\\"));
    EXPECT_EQ(files.logicalDrives(), (QStringList{QStringLiteral("C:\\"), QStringLiteral("D:\\"),
                                                  QStringLiteral("Z:\\")}));
    EXPECT_EQ(files.driveType(QStringLiteral("C:\\")), DriveType::Fixed);
    // A bare "Q:" with no backslash is accepted as a drive root too.
    EXPECT_EQ(files.driveType(QStringLiteral("Q:")), DriveType::NoRootDir);
    EXPECT_FALSE(files.volumeFileSystem(QStringLiteral("C:\\")).isEmpty());
    EXPECT_TRUE(files.volumeFileSystem(QStringLiteral("Q:\\")).isEmpty());
}

TEST(FileSystem, DrivesComeFromDosdevicesAndWineConfiguration)
{
    FixturePrefix prefix;
    // z: is removed and e: points at a folder that does not exist. f: has a relative target, which
    // must reach the C:\cd folder just created.
    prefix.removeDrive(QLatin1Char('z'));
    prefix.addDrive(QLatin1Char('e'), QStringLiteral("/nonexistent-target-folder"));
    prefix.addFolder(QStringLiteral("C:\\cd"));
    prefix.addDrive(QLatin1Char('f'), QStringLiteral("../drive_c/cd"));
    // The Wine drive configuration marks f: as a CD drive, which driveType must reflect.
    prefix.addRegistryText(QStringLiteral("[HKLM\\Software\\Wine\\Drives]\n\"f:\"=\"cdrom\""));
    auto env = prefix.open();
    const FileSystem& files = env->files();
    // A dangling link is no drive; without z: host paths outside the drives have no name.
    EXPECT_EQ(files.logicalDrives(), (QStringList{QStringLiteral("C:\\"), QStringLiteral("F:\\")}));
    EXPECT_EQ(files.driveType(QStringLiteral("F:\\")), DriveType::CdRom);
    // Without z:, a host path outside every drive has no Windows name and comes back empty.
    EXPECT_TRUE(files.toWindowsPath(QStringLiteral("/usr")).isEmpty());
}

TEST(FileSystem, ListingReportsNamesAttributesSizesAndTimes)
{
    FixturePrefix prefix;
    const QString plain = prefix.addFile(QStringLiteral("C:\\data\\Plain.txt"), "12345");
    const QString readOnly = prefix.addFile(QStringLiteral("C:\\data\\locked.bin"), "1");
    prefix.addFile(QStringLiteral("C:\\data\\.hidden"), "");
    prefix.addFolder(QStringLiteral("C:\\data\\Sub"));
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    // The first entry sets the access time and the second the modification time: 1000000000
    // seconds and 500 nanoseconds.
    struct timespec times[2] = {{0, 0}, {1000000000, 500}}; // 2001-09-09 01:46:40 UTC
    ::utimensat(AT_FDCWD, QFile::encodeName(plain).constData(), times, 0);
    auto env = prefix.open();
    const auto entries = listAll(env->files(), QStringLiteral("c:\\DATA"));
    // Four entries: Plain.txt, locked.bin, .hidden and Sub, with no "." or "..".
    ASSERT_EQ(entries.size(), 4u);
    const FileEntry& entry = entries.at(QStringLiteral("Plain.txt"));
    EXPECT_EQ(entry.size, 5u);
    EXPECT_EQ(entry.attributes, FileAttribute::Archive);
    // The Unix time is moved to 1601-based FILETIME counting. 1000000000 s plus 11644473600 s
    // between the epochs gives the seconds, times 10000000 gives 100 ns ticks, and the 500 ns add
    // 5 more ticks.
    EXPECT_EQ(entry.lastWriteTime, (1000000000ULL + 11644473600ULL) * 10000000ULL + 5);
    EXPECT_EQ(entries.at(QStringLiteral("locked.bin")).attributes,
              FileAttribute::Archive | FileAttribute::ReadOnly);
    EXPECT_TRUE(entries.at(QStringLiteral(".hidden")).attributes & FileAttribute::Hidden);
    EXPECT_EQ(entries.at(QStringLiteral("Sub")).attributes, FileAttribute::Directory);
    // A missing folder and a path that names a file both make list fail.
    EXPECT_FALSE(
        env->files().list(QStringLiteral("C:\\missing"), [](const FileEntry&) { return true; }));
    EXPECT_FALSE(env->files().list(QStringLiteral("C:\\data\\Plain.txt"),
                                   [](const FileEntry&) { return true; }));
    // stat looked up in other case reports the name as the host stores it.
    const std::optional<FileEntry> single =
        env->files().stat(QStringLiteral("C:\\DATA\\plain.TXT"));
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->name, QStringLiteral("Plain.txt"));
    EXPECT_EQ(single->size, 5u);
}

TEST(FileSystem, LinksAreReportedButDanglingOnesAndSpecialFilesSkipped)
{
    FixturePrefix prefix;
    test::TempDir home;
    home.write(QStringLiteral("Desktop/note.txt"), "n");
    prefix.addFolder(QStringLiteral("C:\\users\\ann"));
    const QString profile = prefix.hostPath(QStringLiteral("C:\\users\\ann"));
    // Desktop links to a folder outside the prefix. "broken" dangles, "loop" points at itself, and
    // "pipe" is a FIFO. Only Desktop may be listed.
    ASSERT_EQ(::symlink(QFile::encodeName(home.file(QStringLiteral("Desktop"))).constData(),
                        QFile::encodeName(profile + QStringLiteral("/Desktop")).constData()),
              0);
    ASSERT_EQ(::symlink("/nonexistent/x",
                        QFile::encodeName(profile + QStringLiteral("/broken")).constData()),
              0);
    ASSERT_EQ(::symlink("loop", QFile::encodeName(profile + QStringLiteral("/loop")).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(profile + QStringLiteral("/pipe")).constData(), 0600), 0);
    auto env = prefix.open();
    const auto entries = listAll(env->files(), QStringLiteral("C:\\users\\ann"));
    ASSERT_EQ(entries.size(), 1u);
    const FileEntry& desktop = entries.at(QStringLiteral("Desktop"));
    EXPECT_TRUE(desktop.isLink);
    EXPECT_TRUE(desktop.isDirectory());
    // The linked folder is reported as a directory that is a link, with the ReparsePoint
    // attribute.
    EXPECT_TRUE(desktop.attributes & FileAttribute::ReparsePoint);
    // Reading a pipe would block a scan: it is no file.
    EXPECT_FALSE(env->files().readFile(QStringLiteral("C:\\users\\ann\\pipe")).has_value());
    // map refuses the pipe as well and returns null.
    EXPECT_EQ(env->files().map(QStringLiteral("C:\\users\\ann\\pipe")), nullptr);

    // Removing the linked folder removes the link, never what it points to.
    EXPECT_EQ(env->files().removeFolder(QStringLiteral("C:\\users\\ann\\desktop")),
              FileError::None);
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("Desktop/note.txt"))));
    EXPECT_FALSE(QFileInfo(profile + QStringLiteral("/Desktop")).isSymLink());
    // A dangling link can still be deleted even though listings skip it.
    EXPECT_EQ(env->files().deleteFile(QStringLiteral("C:\\users\\ann\\broken")), FileError::None);
}

TEST(FileSystem, HostRootHidesPseudoFileSystems)
{
    // An environment with no prefix has only z:, mapped to the host root.
    auto env = Environment::openEmpty();
    const auto entries = listAll(env->files(), QStringLiteral("Z:\\"));
    EXPECT_FALSE(entries.empty());
    for (const char* hidden : {"proc", "sys", "dev", "run"})
        EXPECT_EQ(entries.count(QString::fromLatin1(hidden)), 0u) << hidden;
    // Either tmp or usr is accepted, so the check does not depend on one host layout.
    EXPECT_TRUE(entries.count(QStringLiteral("tmp")) || entries.count(QStringLiteral("usr")));
    // Opening a hidden pseudo file system by path fails too, not just its listing entry.
    EXPECT_FALSE(
        env->files().list(QStringLiteral("Z:\\proc"), [](const FileEntry&) { return true; }));
    EXPECT_EQ(env->files().logicalDrives(), QStringList{QStringLiteral("Z:\\")});
    EXPECT_FALSE(env->files().exists(QStringLiteral("C:\\windows")));
}

TEST(FileSystem, ReadMapAndReaderAgree)
{
    FixturePrefix prefix;
    QByteArray bytes;
    // char(i * 7) wraps modulo 256, so the 100000 bytes vary through a repeating 256-byte pattern.
    for (int i = 0; i < 100000; ++i)
        bytes += char(i * 7);
    prefix.addFile(QStringLiteral("C:\\big.bin"), bytes);
    prefix.addFile(QStringLiteral("C:\\empty.bin"), {});
    auto env = prefix.open();
    const FileSystem& files = env->files();
    EXPECT_EQ(files.readFile(QStringLiteral("C:\\BIG.bin")).value(), bytes);
    // The second argument caps how much is read. Here only the first 10 bytes come back.
    EXPECT_EQ(files.readFile(QStringLiteral("C:\\big.bin"), 10).value(), bytes.left(10));
    auto mapped = files.map(QStringLiteral("C:\\big.bin"));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mapped->data()), qsizetype(mapped->size())),
              bytes);
    // Mapping an empty file gives a valid object of size 0, not null.
    auto empty = files.map(QStringLiteral("C:\\empty.bin"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(files.readFile(QStringLiteral("C:\\empty.bin")).value(), QByteArray());
    auto reader = files.openRead(QStringLiteral("C:\\big.bin"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->size(), quint64(bytes.size()));
    QByteArray streamed;
    char buffer[4096];
    // Reads until read returns 0 or less. 100000 bytes come in 24 full 4096-byte chunks and a last
    // one of 1696.
    for (qint64 got; (got = reader->read(buffer, sizeof buffer)) > 0;)
        streamed.append(buffer, got);
    EXPECT_EQ(streamed, bytes);
    // openRead refuses a folder, here a drive root.
    EXPECT_EQ(files.openRead(QStringLiteral("C:\\")), nullptr);
    EXPECT_FALSE(files.readFile(QStringLiteral("C:\\nope")).has_value());
}

TEST(FileSystem, ChangesBehaveLikeTheirWin32Calls)
{
    FixturePrefix prefix;
    prefix.addFile(QStringLiteral("C:\\Dir\\File.txt"), "x");
    auto env = prefix.open();
    FileSystem& files = env->files();
    // createFolders makes every missing level. The existing "Dir" matches "dir", so New is created
    // under it rather than beside it.
    EXPECT_EQ(files.createFolders(QStringLiteral("c:\\dir\\New\\Deeper")), FileError::None);
    EXPECT_TRUE(QFileInfo(prefix.hostPath(QStringLiteral("C:\\Dir\\New\\Deeper"))).isDir());
    // A file in the middle of the path makes creation fail with Exists.
    EXPECT_EQ(files.createFolders(QStringLiteral("C:\\dir\\file.txt\\x")), FileError::Exists);
    EXPECT_EQ(files.writeFile(QStringLiteral("C:\\dir\\new\\deeper\\w.bin"), "abc"),
              FileError::None);
    EXPECT_EQ(files.readFile(QStringLiteral("C:\\Dir\\New\\Deeper\\W.BIN")).value(),
              QByteArray("abc"));

    // A folder with a child is NotEmpty. deleteFile on a folder is AccessDenied, and on a missing
    // name NotFound.
    EXPECT_EQ(files.removeFolder(QStringLiteral("C:\\dir\\new")), FileError::NotEmpty);
    EXPECT_EQ(files.deleteFile(QStringLiteral("C:\\dir\\new")), FileError::AccessDenied);
    EXPECT_EQ(files.deleteFile(QStringLiteral("C:\\dir\\missing")), FileError::NotFound);

    // Read-only files are refused, as Windows refuses them, until the attribute goes.
    EXPECT_EQ(files.setAttributes(QStringLiteral("C:\\dir\\file.txt"), FileAttribute::ReadOnly),
              FileError::None);
    EXPECT_TRUE(files.stat(QStringLiteral("C:\\dir\\file.txt"))->attributes &
                FileAttribute::ReadOnly);
    EXPECT_EQ(files.deleteFile(QStringLiteral("C:\\dir\\file.txt")), FileError::AccessDenied);
    // FileAttribute::Normal clears ReadOnly, after which the same delete succeeds.
    EXPECT_EQ(files.setAttributes(QStringLiteral("C:\\dir\\file.txt"), FileAttribute::Normal),
              FileError::None);
    EXPECT_EQ(files.deleteFile(QStringLiteral("C:\\dir\\file.txt")), FileError::None);
    EXPECT_FALSE(files.exists(QStringLiteral("C:\\dir\\file.txt")));

    EXPECT_EQ(files.deleteFile(QStringLiteral("C:\\dir\\new\\deeper\\w.bin")), FileError::None);
    EXPECT_EQ(files.removeFolder(QStringLiteral("C:\\DIR\\NEW\\DEEPER")), FileError::None);
    EXPECT_EQ(files.removeFolder(QStringLiteral("C:\\dir\\new")), FileError::None);
    EXPECT_FALSE(files.exists(QStringLiteral("C:\\dir\\new")));
    // Recreated in another case after removal: the old resolution is not reused.
    EXPECT_EQ(files.createFolders(QStringLiteral("C:\\dir\\NEW")), FileError::None);
    EXPECT_TRUE(QFileInfo(prefix.hostPath(QStringLiteral("C:\\Dir\\NEW"))).isDir());
}

TEST(FileSystem, DeletingARunningProgramsImageFails)
{
    FixturePrefix prefix;
    const QString program = prefix.addFile(QStringLiteral("C:\\bin\\sleeper"), {});
    ASSERT_TRUE(QFile::remove(program));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    // Adds owner write permission, so the refusal below can only come from the running process and
    // not from a read-only attribute.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::WriteOwner);
    QProcess sleeper;
    // The 30-second sleep outlasts the checks. The process is killed at the end.
    sleeper.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    auto env = prefix.open();
    EXPECT_EQ(env->files().deleteFile(QStringLiteral("C:\\BIN\\SLEEPER")), FileError::InUse);
    EXPECT_TRUE(QFile::exists(program));
    sleeper.kill();
    // Waits for the process to be gone before the second delete, which must then succeed.
    sleeper.waitForFinished();
    EXPECT_EQ(env->files().deleteFile(QStringLiteral("C:\\BIN\\SLEEPER")), FileError::None);
}

// Wine's aliases, as `wine cmd /c dir /x` lists them for these names; the
// backslash and colon that Wine leaves in an alias are "_" in ours.
TEST(FileSystem, AliasesAreWinesShortNames)
{
    // Each pair holds a host name and the alias expected for it. The names use characters Windows
    // forbids, a trailing space or dot, non-ASCII letters and replacement characters.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"e*f.txt", "E_F~~IIL.TXT"},
        {u"g?h.txt", "G_H~~EYO.TXT"},
        {u"i\"j.txt", "I_J~~R5Z.TXT"},
        {u"k<l.txt", "K_L~~VHU.TXT"},
        {u"m>n.txt", "M_N~~5PF.TXT"},
        {u"o|p.txt", "O_P~~GYD.TXT"},
        {u"q r.txt", "Q_R~~C0V.TXT"},
        {u"trail ", "TRAI~5RC"},
        {u"trail.", "TRAI~DS2"},
        {u"\u00fcn\u00ef.txt", "_N_~~14A.TXT"},
        {u"\ufffd\ufffdbad.txt", "__BA~GD1.TXT"},
        {u"a\\b.txt", "A_B~~ORK.TXT"}, // Wine: A\B~~ORK.TXT
        {u"c:d.txt", "C_D~~QK0.TXT"},  // Wine: C:D~~QK0.TXT
    };
    for (const auto& [name, alias] : cases)
        EXPECT_EQ(wineShortName(QString::fromUtf16(name)), QLatin1String(alias))
            << QString::fromUtf16(name).toStdString();
}

TEST(FileSystem, NamesNoWindowsPathCanCarryAreListedAndFoundByTheirAlias)
{
    FixturePrefix prefix;
    const QString folder = prefix.addFolder(QStringLiteral("C:\\t"));
    // Pairs raw host names with the name each should be listed under. Names a Windows path can
    // carry are listed as they are.
    const std::pair<QByteArray, QString> files[] = {
        {"a\\b.txt", QStringLiteral("A_B~~ORK.TXT")},
        {"x\\y", QStringLiteral("X_Y~~XF3")},
        {"\xff\xfe"
         "bad.txt",
         QStringLiteral("__BA~GD1.TXT")},
        {"e*f.txt", QStringLiteral("e*f.txt")}, // a Windows path carries these as Wine lists them
        {"c:d.txt", QStringLiteral("c:d.txt")},
        {"plain.txt", QStringLiteral("plain.txt")},
    };
    std::map<QString, QByteArray> expected;
    for (const auto& [hostName, listed] : files) {
        // Raw bytes: a Qt file name could not hold the undecodable one.
        const QByteArray host = QFile::encodeName(folder) + '/' + hostName;
        const QByteArray content = "content of " + hostName;
        // O_TRUNC keeps the content exact if the file already exists.
        const int fd = ::open(host.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << host.constData();
        EXPECT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
        expected[listed] = content;
    }
    auto env = prefix.open();
    const FileSystem& fs = env->files();
    std::map<QString, QByteArray> listed;
    for (const auto& [name, entry] : listAll(fs, QStringLiteral("C:\\t")))
        listed[name] = fs.readFile(QStringLiteral("C:\\t\\") + name).value_or("unreadable");
    EXPECT_EQ(listed, expected);

    // An alias looked up in lower case reports the alias in its listed, upper-case form.
    EXPECT_EQ(fs.stat(QStringLiteral("C:\\T\\a_b~~ork.txt"))->name, QStringLiteral("A_B~~ORK.TXT"));
    // Wine's own alias of a name a Windows path can carry finds it too, as in Wine.
    EXPECT_EQ(fs.readFile(QStringLiteral("C:\\t\\E_F~~IIL.TXT")).value_or("none"),
              QByteArray("content of e*f.txt"));
    // toWindowsPath gives the alias for a host name that holds a backslash.
    EXPECT_EQ(fs.toWindowsPath(folder + QStringLiteral("/a\\b.txt")),
              QStringLiteral("C:\\t\\A_B~~ORK.TXT"));
    // An alias with a different part after the tildes matches nothing, so only the exact alias
    // finds the file.
    EXPECT_FALSE(fs.exists(QStringLiteral("C:\\t\\A_B~~XXX.TXT")));
}
