/*
 * Tests ProcProcessTable against fake /proc trees built in a temporary folder and against real
 * processes of this machine. writeProcTree describes each process by pid, state letter,
 * executable, argv, environment and maps lines. A table built with that root reads only the fake
 * tree, while a table built with no root finds the test's own child processes. The tests cover how
 * entries get their Windows image path and name, which processes are left out, how the processes
 * of one image file are found and ended by file identity plus path, which ids are refused for
 * termination, and whether a file is open or mapped.
 */
#include "platform/ProcessTable.h"

#include "platform/posix/ProcProcessTable.h"
#include "support/PeWriter.h"
#include "support/ProcFixture.h"
#include "support/QtPrinting.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veridon;
using namespace veridon::test;

namespace {

constexpr quint32 kFirstPid = 5000000; // above any real pid

// Resolves symbolic links and dot segments so paths built here match those written into the fake
// tree. Qt returns an empty string for a file that does not exist, so call this only after the
// file has been written.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString writePe64(const TempDir& dir, const QString& relative, bool dll = false)
{
    PeDescription description;
    description.is64 = true;
    description.dll = dll;
    // The canonical path is taken after dir.write has created the file; taking it first would give
    // an empty string.
    return canonical(dir.write(relative, writePe(description).bytes));
}

const ProcessEntry* find(const std::vector<ProcessEntry>& entries, quint32 pid)
{
    // Linear scan by pid. It returns nullptr when no entry has that pid, and the returned pointer
    // points into entries, so it is valid only while that vector lives.
    for (const ProcessEntry& entry : entries)
        if (entry.pid == pid)
            return &entry;
    return nullptr;
}

} // namespace

// Every Wine entry runs the same loader file, so the Windows image path must come from elsewhere.
// The PE file mapped at base wins over a library mapped earlier (pid+1). When the image mapped at
// base lies outside the prefix drives (pid+2), or the PE is not at base (pid+3), argv[0] names it.
// The prefix comes from WINEPREFIX or else from HOME/.wine (pid+4).
TEST(ProcProcessTable, NamesWineImagesThroughTheirOwnPrefix)
{
    TempDir dir;
    const QString prefix = canonical(writePrefixSkeleton(dir, "prefix"));
    const QString app = writePe64(dir, "prefix/drive_c/Program Files/App/app.exe");
    const QString library = writePe64(dir, "prefix/drive_c/windows/system32/helper.dll", true);
    const QString builtin = writePe64(dir, "wine-lib/x86_64-windows/winedevice.exe");
    const QString loader = canonical(dir.write("bin/wine64", "loader"));
    const QString home = canonical(dir.mkdir("home"));
    // A second prefix, the HOME fallback that pid+4 uses because it has no WINEPREFIX.
    writePrefixSkeleton(dir, "home/.wine");
    const QString other = writePe64(dir, "home/.wine/drive_c/other.exe");
    const QString prefixEnv = "WINEPREFIX=" + prefix;
    // Address the maps lines treat as the image's base; pid+3 maps app at another address to stand
    // for a relocated image.
    const quint64 base = 0x140000000;

    // Each entry lists pid, state letter, executable, argv, environment and maps lines; the
    // returned root is then handed to ProcProcessTable.
    const QString root = writeProcTree(
        dir, {
                 // The image mapped at its base: a library mapped first does not count.
                 {kFirstPid + 1,
                  'S',
                  loader,
                  {"C:\\Program Files\\App\\app.exe"},
                  {prefixEnv},
                  {mapsLine(0x180000000, 0x180001000, library), mapsLine(base, base + 0x1000, app),
                   mapsLine(base + 0x1000, base + 0x2000, app, 0x1000)}},
                 // A builtin program, mapped from Wine's library folder: its argv[0] names it.
                 {kFirstPid + 2,
                  'S',
                  loader,
                  {"C:\\windows\\system32\\winedevice.exe"},
                  {prefixEnv},
                  {mapsLine(base, base + 0x1000, builtin)}},
                 // Relocated away from its base: argv[0] again.
                 {kFirstPid + 3,
                  'S',
                  loader,
                  {"C:\\Moved\\app.exe"},
                  {prefixEnv},
                  {mapsLine(0x7f0000000000, 0x7f0000001000, app)}},
                 // No WINEPREFIX: the prefix is ~/.wine of its HOME.
                 {kFirstPid + 4,
                  'S',
                  loader,
                  {"C:\\other.exe"},
                  {"HOME=" + home},
                  {mapsLine(base, base + 0x1000, other)}},
             });

    const auto entries = ProcProcessTable(root).snapshot();
    // Checked before find's results are dereferenced below.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(find(entries, kFirstPid + 1)->imagePath, "C:\\Program Files\\App\\app.exe");
    // exeName is the last backslash-separated part of imagePath.
    EXPECT_EQ(find(entries, kFirstPid + 1)->exeName, "app.exe");
    EXPECT_EQ(find(entries, kFirstPid + 2)->imagePath, "C:\\windows\\system32\\winedevice.exe");
    EXPECT_EQ(find(entries, kFirstPid + 2)->exeName, "winedevice.exe");
    EXPECT_EQ(find(entries, kFirstPid + 3)->imagePath, "C:\\Moved\\app.exe");
    EXPECT_EQ(find(entries, kFirstPid + 4)->imagePath, "C:\\other.exe");
}

// A native executable gets a Z: path with backslashes, unless it lies inside a prefix drive
// folder, which maps to that drive letter. Zombies, entries with neither executable nor argv, and
// entries without a stat file are left out. An entry with argv but no readable executable is kept
// with only a name.
TEST(ProcProcessTable, NativeProcessesAndWhatIsLeftOut)
{
    TempDir dir;
    const QString tool = canonical(dir.write("usr/bin/my tool", "#!"));
    const QString prefix = canonical(writePrefixSkeleton(dir, "prefix"));
    const QString inPrefix = canonical(dir.write("prefix/drive_c/tools/helper", "#!"));
    const QString root = writeProcTree(
        dir, {
                 {kFirstPid + 10, 'R', tool, {"my tool", "--flag"}, {"WINEPREFIX=" + prefix}, {}},
                 // A native program inside a drive folder has that drive's path.
                 {kFirstPid + 11, 'S', inPrefix, {"helper"}, {"WINEPREFIX=" + prefix}, {}},
                 {kFirstPid + 9, 'Z', tool, {}, {}, {}},                           // zombie
                 {kFirstPid + 8, 'S', {}, {}, {}, {}},                             // kernel thread
                 {kFirstPid + 7, 'S', tool, {"x"}, {}, {}, /*withStat=*/false},    // vanished
                 {kFirstPid + 100, 'S', {}, {"/opt/secret/daemon", "-d"}, {}, {}}, // another user's
             });
    // A folder whose name is not a number must be ignored, not read as a process.
    dir.mkdir("proc/self-like-name");

    ProcProcessTable table(root);
    const auto entries = table.snapshot();
    // What remains is pid+10, pid+11 and pid+100; pid+7, pid+8 and pid+9 are dropped.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].pid, kFirstPid + 10); // numeric order, not text order
    EXPECT_EQ(entries[0].exeName, "my tool");
    QString expected = "Z:" + tool;
    expected.replace('/', '\\');
    EXPECT_EQ(entries[0].imagePath, expected);
    // prefix/drive_c/tools/helper inside the WINEPREFIX becomes C:\tools\helper.
    EXPECT_EQ(entries[1].imagePath, "C:\\tools\\helper");
    EXPECT_EQ(entries[1].exeName, "helper");
    // The name is the basename of argv[0], /opt/secret/daemon; with no executable there is no
    // image path.
    EXPECT_EQ(entries[2].exeName, "daemon");
    EXPECT_EQ(entries[2].imagePath, "");

    QStringList names, paths;
    // ListProcesses fills both lists in snapshot order, one item per entry.
    ListProcesses(table, names, paths);
    EXPECT_EQ(names, QStringList({"my tool", "helper", "daemon"}));
    EXPECT_EQ(paths,
              QStringList({expected, "C:\\tools\\helper", "daemon"})); // unknown image: the name
}

// Uses real sleep processes. Two copies of /bin/sleep share a name but not a file, and a hard link
// reaches the detected file under another path. Only the process started through that exact path
// of that very file, matched by device and inode, is found or ended.
TEST(ProcProcessTable, EndsTheProcessesOfAnImageNeverOneThatSharesItsName)
{
    TempDir dir;
    // The test's own pid in the name keeps unrelated processes from sharing it.
    const QString name =
        QStringLiteral("veridon-sleeper-%1").arg(QCoreApplication::applicationPid());
    // The detected file, a second name of that very file, and a decoy: a copy
    // of the same program under the same name in another folder.
    const QString detected = dir.file("prefix/" + name);
    const QString decoy = dir.file("home/" + name);
    dir.mkdir("prefix");
    dir.mkdir("home");
    // Separate copies, so detected and decoy have different inodes.
    ASSERT_TRUE(QFile::copy("/bin/sleep", detected));
    ASSERT_TRUE(QFile::copy("/bin/sleep", decoy));
    const QString hardLink = dir.file("prefix/other-name");
    // The hard link has the same inode as detected but another path.
    ASSERT_EQ(
        ::link(QFile::encodeName(detected).constData(), QFile::encodeName(hardLink).constData()),
        0);
    // Owner read and execute only; the hard link shares these permissions with detected through
    // its inode.
    for (const QString& file : {detected, decoy})
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ExeOwner);

    QProcess running, throughLink, innocent;
    // Each sleeps 30 seconds, longer than the test needs; the survivors are killed at the end.
    running.start(detected, {"30"});
    throughLink.start(hardLink, {"30"});
    innocent.start(decoy, {"30"});
    ASSERT_TRUE(running.waitForStarted() && throughLink.waitForStarted() &&
                innocent.waitForStarted());

    // With no root, the table lists the real processes of this machine.
    ProcProcessTable table;
    const ProcessEntry* shown = find(table.snapshot(), quint32(innocent.processId()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->exeName, name); // by name the two could not be told apart

    struct stat file
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(detected).constData(), &file), 0);
    // Identity of the detected file as device and inode numbers.
    const FileId image{quint64(file.st_dev), quint64(file.st_ino)};
    // The file's other name is another program's way of starting it.
    EXPECT_EQ(table.processesOfImage(image, detected),
              std::vector<quint32>{quint32(running.processId())});
    EXPECT_EQ(table.processesOfImage(image, hardLink),
              std::vector<quint32>{quint32(throughLink.processId())});
    // An empty FileId or an empty path matches nothing.
    EXPECT_TRUE(table.processesOfImage(FileId{}, detected).empty());
    EXPECT_TRUE(table.processesOfImage(image, QString()).empty());

    // Returns true because a process was ended; the repeat call below returns false since none is
    // left.
    EXPECT_TRUE(TerminateProcessesOfImage(table, image, detected));
    EXPECT_TRUE(running.waitForFinished(5000));
    // The process is ended by a signal, which QProcess reports as CrashExit.
    EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
    // Waits 300 ms and expects the decoy to be still running.
    EXPECT_FALSE(innocent.waitForFinished(300)); // the decoy lives on
    EXPECT_EQ(innocent.state(), QProcess::Running);
    EXPECT_EQ(throughLink.state(), QProcess::Running);
    EXPECT_FALSE(TerminateProcessesOfImage(table, image, detected));
    // Stops the two survivors so that no sleep outlives the test.
    for (QProcess* process : {&innocent, &throughLink}) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// Several Wine processes map app: one also maps a library first, and one maps app away from base;
// each counts as running app. A twin file with the same name is a different image, a native
// process that maps app is not counted, and a library is nobody's image.
TEST(ProcProcessTable, AWineProcessRunsThePeProgramItMapsNotItsLibraries)
{
    TempDir dir;
    const QString prefix = canonical(writePrefixSkeleton(dir, "prefix"));
    const QString app = writePe64(dir, "prefix/drive_c/app.exe");
    const QString twin = writePe64(dir, "prefix/drive_c/copy/app.exe"); // same name, other file
    const QString library = writePe64(dir, "prefix/drive_c/helper.dll", true);
    const QString loader = canonical(dir.write("bin/wine64-preloader", "loader"));
    const QString native = canonical(dir.write("bin/tool", "#!"));
    const quint64 base = 0x140000000;
    const QString root = writeProcTree(
        dir,
        {
            {kFirstPid + 1,
             'S',
             loader,
             {"C:\\app.exe"},
             {"WINEPREFIX=" + prefix},
             {mapsLine(0x180000000, 0x180001000, library), mapsLine(base, base + 0x1000, app)}},
            // Relocated away from its image base: still its program.
            {kFirstPid + 2,
             'S',
             loader,
             {"C:\\app.exe"},
             {"WINEPREFIX=" + prefix},
             {mapsLine(0x7f0000000000, 0x7f0000001000, app)}},
            {kFirstPid + 3,
             'S',
             loader,
             {"C:\\copy\\app.exe"},
             {"WINEPREFIX=" + prefix},
             {mapsLine(base, base + 0x1000, twin)}},
            // A native process that maps the file is no Wine process of it.
            {kFirstPid + 4, 'S', native, {"tool"}, {}, {mapsLine(base, base + 0x1000, app)}},
        });
    // If stat fails, the struct stays zero-filled and the result is FileId{0, 0}.
    const auto idOf = [](const QString& path) {
        struct stat file
        {
        };
        ::stat(QFile::encodeName(path).constData(), &file);
        return FileId{quint64(file.st_dev), quint64(file.st_ino)};
    };
    ProcProcessTable table(root);
    EXPECT_EQ(table.processesOfImage(idOf(app), app),
              (std::vector<quint32>{kFirstPid + 1, kFirstPid + 2}));
    EXPECT_EQ(table.processesOfImage(idOf(twin), twin), std::vector<quint32>{kFirstPid + 3});
    EXPECT_TRUE(table.processesOfImage(idOf(library), library).empty()); // no image
}

// Read as a signed pid, these ids are 0, -1 and the most negative value, which kill would aim at a
// process group or at every process; each one is refused.
TEST(ProcProcessTable, RefusesIdsThatNameProcessGroups)
{
    ProcProcessTable table;
    EXPECT_FALSE(TerminateProcessById(table, 0));           // kill(0) is our own group
    EXPECT_FALSE(TerminateProcessById(table, 0xFFFFFFFFu)); // kill(-1) is everything
    EXPECT_FALSE(TerminateProcessById(table, 0x80000000u));
}

// isFileOpen sees a file the test holds open through QFile, but not one that was only written and
// closed. It also sees the test binary, which is mapped.
TEST(ProcProcessTable, SeesFilesHeldOpenOrMapped)
{
    TempDir dir;
    QFile held(dir.write("held.bin", "x"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    const QString loose = dir.write("loose.bin", "y");
    ProcProcessTable table;
    EXPECT_TRUE(table.isFileOpen(held.fileName()));
    EXPECT_FALSE(table.isFileOpen(loose));
    EXPECT_TRUE(table.isFileOpen("/proc/self/exe")); // mapped: our own image
}
