/*
 * Exercises TSetting, which loads and saves config.ini in the data folder and derives further
 * values at Load from the program folder: definition data from Addition.def, the quarantine count
 * from the quarantine index, and the language from the .lng files in the Language folder. Save
 * edits an existing file in place, matching sections and keys without regard to case and appending
 * whatever is missing. It writes a new file only when the text changes, refuses anything that is
 * not a regular file, and replaces a link with a regular file. recordScanStart, recordScanEnd and
 * recordRemovalEnd work from the file's current values, so counts from several processes add up.
 * Date and time text has one fixed month-first form.
 */
#include "app/TSetting.h"

#include "app/ScanStatistics.h"
#include "platform/Environment.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veridon;
using veridon::test::readAll;
using veridon::test::TempDir;

namespace {

// A program folder and a data folder of their own, over an environment without
// a prefix (the settings only use it for the quarantine).
class Settings : public ::testing::Test
{
protected:
    // Each test gets its own temporary folder. The program folder exists from the start, while the
    // data folder is only a computed path, so creating it is left to TSetting.
    Settings() : environment(Environment::openEmpty())
    {
        paths.programDir = dir.mkdir(QStringLiteral("program"));
        paths.dataDir = dir.file(QStringLiteral("data/Teliq/Teliq Veridon"));
    }

    // Each call builds a fresh TSetting on the same paths and environment, so a second object sees
    // only what the first one saved.
    TSetting settings() { return TSetting(paths, *environment); }
    QString configPath() const { return paths.dataDir + QStringLiteral("/config.ini"); }
    void writeConfig(const QByteArray& text) const
    {
        dir.write(QStringLiteral("data/Teliq/Teliq Veridon/config.ini"), text);
    }
    QByteArray config() const { return readAll(configPath()); }

    TempDir dir;
    OwnPaths paths;
    std::unique_ptr<Environment> environment;
};

// Builds the local-time values that LastScan is compared with; seconds matter because the stored
// text keeps them.
QDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

TEST_F(Settings, FirstStartWritesEveryKeyWithItsDefault)
{
    TSetting s = settings();
    s.Load();
    ASSERT_TRUE(s.Save());
    // The expected text fixes several things: the section order, the key order within each
    // section, the CRLF endings, and a blank line between sections but none after the last.
    EXPECT_EQ(config(),
              QByteArray("[Setting]\r\n"
                         "signissafe=1\r\nshowsafe=1\r\nSystemProtectOn=0\r\n"
                         "FileProtectOn=1\r\nMinimizeToTray=1\r\nAutoRun=1\r\n"
                         "ContextORVEL=1\r\nContextPowerDelete=1\r\nshowballoon=1\r\n"
                         "ProtectLevel=High\r\nDOGEnable=1\r\nTransparency=0\r\n"
                         "Language=English\r\n"
                         "\r\n"
                         "[Statistics]\r\n"
                         "LastScan=08/05/2009 12:30:30\r\nLastInjectsFound=0\r\n"
                         "TotalScans=0\r\nTotalInjectsFound=0\r\nObjectsQuarantined=0\r\n"
                         "\r\n"
                         "[Scan]\r\n"
                         "AutoScan=1\r\nAutoScanMethod=0\r\nAutoPath=\r\nScanAllFiles=0\r\n"
                         "QuarantineRemove=1\r\nScanPriority=1\r\nScanMaxFilesize=10\r\n"
                         "\r\n"
                         "[Update]\r\n"
                         "UpdateMode=2\r\nShowBalloon=1\r\nEnableProxy=0\r\nHost=\r\n"
                         "port=\r\nUserName=\r\nPW=\r\n"));
    // Without Addition.def the definition values are "0"; the quarantine index
    // is created, empty.
    EXPECT_EQ(s.DefinitionVersion, "0");
    EXPECT_EQ(s.DefinitionCount, "0");
    // Load creates an empty quarantine index in the program folder when none exists.
    EXPECT_TRUE(QFileInfo(paths.programDir + QStringLiteral("/Quarantine Zone/info.db")).isFile());
    EXPECT_EQ(s.ObjectsQuarantined, 0);
    EXPECT_EQ(s.LastScan, TSetting::neverScanned());
}

TEST_F(Settings, SavedValuesReadBackUnchanged)
{
    TSetting s = settings();
    s.SignIsSafe = false;
    s.ShowSafe = false;
    s.SystemProtectOn = true;
    s.FileProtectOn = false;
    s.LastScan = at(2026, 3, 4, 5, 6, 7);
    s.LastInjectsFound = 12;
    s.TotalScans = 345;
    s.TotalInjectsFound = 6789;
    s.MinimizeToTray = false;
    s.AutoRun = false;
    s.ContextORVEL = false;
    s.ContextPowerDelete = false;
    s.ShowBalloon = false;
    s.ProtectLevel = QStringLiteral("Low");
    s.DOGEnable = false;
    s.Transparency = 17;
    s.Language = QStringLiteral("Deutsch");
    s.AutoScan = 2;
    s.AutoScanMethod = 2;
    // The path list here and the password below hold separators, quotes and edge spaces, and all
    // of them must come back byte for byte.
    s.AutoPath = QStringLiteral("C:\\Program Files\\; D:\\x");
    s.ScanAllFiles = true;
    s.QuarantineRemove = false;
    s.ScanPriority = 2;
    s.ScanMaxFilesize = 50;
    s.UpdateMode = 0;
    s.EnableProxy = true;
    s.Host = QStringLiteral("proxy.example");
    s.Port = QStringLiteral("3128");
    s.UserName = QStringLiteral("ann");
    s.PW = QStringLiteral(" p=w;\"x\" ");
    ASSERT_TRUE(s.Save());

    TSetting r = settings();
    r.Load();
    EXPECT_FALSE(r.SignIsSafe);
    EXPECT_FALSE(r.ShowSafe);
    EXPECT_TRUE(r.SystemProtectOn);
    EXPECT_FALSE(r.FileProtectOn);
    EXPECT_EQ(r.LastScan, s.LastScan);
    EXPECT_EQ(r.LastInjectsFound, 12);
    EXPECT_EQ(r.TotalScans, 345);
    EXPECT_EQ(r.TotalInjectsFound, 6789);
    EXPECT_FALSE(r.MinimizeToTray);
    EXPECT_FALSE(r.AutoRun);
    EXPECT_FALSE(r.ContextORVEL);
    EXPECT_FALSE(r.ContextPowerDelete);
    EXPECT_FALSE(r.ShowBalloon);
    EXPECT_EQ(r.ProtectLevel, "Low");
    EXPECT_FALSE(r.DOGEnable);
    EXPECT_EQ(r.Transparency, 17);
    EXPECT_EQ(r.Language, "Deutsch"); // no language list to check it against
    EXPECT_EQ(r.AutoScan, 2);
    EXPECT_EQ(r.AutoScanMethod, 2);
    EXPECT_EQ(r.AutoPath, s.AutoPath);
    EXPECT_TRUE(r.ScanAllFiles);
    EXPECT_FALSE(r.QuarantineRemove);
    EXPECT_EQ(r.ScanPriority, 2);
    EXPECT_EQ(r.ScanMaxFilesize, 50);
    EXPECT_EQ(r.UpdateMode, 0);
    EXPECT_TRUE(r.EnableProxy);
    EXPECT_EQ(r.Host, s.Host);
    EXPECT_EQ(r.Port, s.Port);
    EXPECT_EQ(r.UserName, s.UserName);
    EXPECT_EQ(r.PW, s.PW);
    // LastScan is stored month first, with every field but the year padded to two digits by zero.
    EXPECT_TRUE(config().contains("\r\nLastScan=03/04/2026 05:06:07\r\n"));
}

TEST_F(Settings, SaveKeepsOtherLinesAndChangesValuesInPlace)
{
    // A hand-written file. It holds a comment line, a foreign section, and the known section in
    // upper case with a spaced key, a trailing note, and the same key twice in different cases.
    writeConfig(
        "; written by hand\r\n"
        "[tray]\r\nIconStyle=2\r\n"
        "\r\n"
        "[SETTING]\r\nfileprotecton = 0 ; not a comment\r\nsignissafe=1\r\nSignIsSafe=0\r\n");
    TSetting s = settings();
    s.Load();
    // The first of two equal keys counts, in a section named in any case.
    EXPECT_TRUE(s.SignIsSafe);
    EXPECT_TRUE(s.FileProtectOn); // "0 ; not a comment" is no number: the default
    s.FileProtectOn = false;
    ASSERT_TRUE(s.Save());
    const QByteArray text = config();
    // Traced: only the value of fileprotecton changes, keeping the key's spelling and the space
    // before "=" but not the note. Both signissafe lines stay, and missing keys such as showsafe
    // are appended to the end of the existing section rather than to a new one.
    EXPECT_TRUE(text.startsWith("; written by hand\r\n[tray]\r\nIconStyle=2\r\n\r\n"
                                "[SETTING]\r\nfileprotecton =0\r\nsignissafe=1\r\nSignIsSafe=0\r\n"
                                "showsafe=1\r\n"))
        << text.toStdString();
    EXPECT_EQ(text.count("[Statistics]"), 1);
    EXPECT_EQ(text.count("[setting]"), 0); // "setting" keys joined "[SETTING]"
}

TEST_F(Settings, GuardedReadingStopsAtTheFirstTimeThatDoesNotConvert)
{
    struct Case
    {
        const char* name;
        const char* statistics; // the [Statistics] section's lines
        int totalScans;         // what Load leaves (77 before it)
        bool minimizeToTray;    // a field after the statistics (false before Load)
        QDateTime lastScan;
    };
    // A distinct earlier time, so a case that leaves LastScan untouched can be told apart from one
    // that sets the never-scanned mark.
    const QDateTime before = at(2020, 1, 2, 3, 4, 5);
    // FileProtectOn is read before the statistics. LastScan is read before TotalScans, and
    // LastUpdate after it but before MinimizeToTray. A time that does not convert stops Load at
    // that point, so later fields keep what they held (TotalScans 77, MinimizeToTray false). A
    // count that does not convert only falls back to its default 0, and reading goes on.
    const Case cases[] = {
        {"all fine", "LastScan=12/31/2025 23:59:58\r\nTotalScans=5\r\n", 5, true,
         at(2025, 12, 31, 23, 59, 58)},
        {"short forms of the time", "LastScan=1/2/2025 3:04\r\nTotalScans=5\r\n", 5, true,
         at(2025, 1, 2, 3, 4, 0)},
        {"a missing last scan is the never-scanned mark", "TotalScans=5\r\n", 5, true,
         TSetting::neverScanned()},
        {"an empty last scan as well", "LastScan=\r\nTotalScans=5\r\n", 5, true,
         TSetting::neverScanned()},
        {"a last scan that is no time ends the reading", "LastScan=yesterday\r\nTotalScans=5\r\n",
         77, false, before},
        {"an impossible date ends it too", "LastScan=02/30/2025 10:00:00\r\nTotalScans=5\r\n", 77,
         false, before},
        {"a last update that is no time ends it after the statistics",
         "LastScan=12/31/2025 23:59:58\r\nTotalScans=5\r\nLastUpdate=13/13/2013\r\n", 5, false,
         at(2025, 12, 31, 23, 59, 58)},
        {"a count that is no number takes its default", "TotalScans=many\r\n", 0, true,
         TSetting::neverScanned()},
        {"a count beyond 32 bits as well", "TotalScans=99999999999\r\n", 0, true,
         TSetting::neverScanned()},
    };
    for (const Case& c : cases) {
        // MinimizeToTray sits after the statistics, so its value shows whether Load got past them.
        writeConfig(QByteArray("[Setting]\r\nFileProtectOn=0\r\n[Statistics]\r\n") + c.statistics +
                    "[setting]\r\nMinimizeToTray=1\r\n");
        TSetting s = settings();
        // These values are set before Load so that the file or the defaults overwrite them; any
        // that survive show where Load stopped.
        s.TotalScans = 77;
        s.MinimizeToTray = false;
        s.LastScan = before;
        s.Load();
        EXPECT_FALSE(s.FileProtectOn) << c.name; // read before the statistics
        EXPECT_EQ(s.TotalScans, c.totalScans) << c.name;
        EXPECT_EQ(s.MinimizeToTray, c.minimizeToTray) << c.name;
        EXPECT_EQ(s.LastScan, c.lastScan) << c.name;
    }
}

TEST_F(Settings, BooleansAreNonZeroIntegers)
{
    // Values parse as integers with surrounding spaces ignored, and any non-zero value is true.
    // Text that is no integer, including the empty string, gives the default true rather than the
    // earlier value.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"0", false},   {"7", true},
        {"-1", true}, {" 0 ", false}, {"yes", true /* not a number: the default */},
        {"", true},
    };
    for (const auto& [text, expected] : cases) {
        writeConfig(QByteArray("[Setting]\r\nFileProtectOn=") + text + "\r\n");
        TSetting s = settings();
        // Starting from the opposite value proves that Load assigned the field rather than leaving
        // it alone.
        s.FileProtectOn = !expected;
        s.Load();
        EXPECT_EQ(s.FileProtectOn, expected) << '"' << text << '"';
    }
}

TEST_F(Settings, NormalisationKeepsTheScanValuesInRange)
{
    struct Case
    {
        int method, priority, size;
        int method2, priority2, size2;
    };
    // normalise resets each field on its own. A method or priority outside 0..2 becomes 0, and a
    // size other than 10, 20, 50 or 100 becomes 10, so 30, 0 and 101 all give 10. Beside 101, the
    // valid method 2 and priority 1 stay.
    const Case cases[] = {
        {0, 0, 10, 0, 0, 10}, {2, 2, 100, 2, 2, 100}, {1, 1, 20, 1, 1, 20},  {1, 1, 50, 1, 1, 50},
        {3, 3, 30, 0, 0, 10}, {-1, -1, 0, 0, 0, 10},  {2, 1, 101, 2, 1, 10},
    };
    for (const Case& c : cases) {
        TSetting s = settings();
        s.AutoScanMethod = c.method;
        s.ScanPriority = c.priority;
        s.ScanMaxFilesize = c.size;
        s.normalise();
        EXPECT_EQ(s.AutoScanMethod, c.method2) << c.method;
        EXPECT_EQ(s.ScanPriority, c.priority2) << c.priority;
        EXPECT_EQ(s.ScanMaxFilesize, c.size2) << c.size;
    }
}

TEST_F(Settings, DefinitionValuesAndQuarantineCountAreComputedAtLoad)
{
    using veridon::test::FixtureArchive;
    using veridon::test::FixtureMember;
    FixtureArchive addition;
    // The info.db member of Addition.def carries the [main] keys that Load copies into the
    // definition fields, with FP becoming DefinitionCount.
    addition.members.push_back(FixtureMember{
        QStringLiteral("info.db"),
        "[main]\r\nVersion=2.3.4.5\r\nDate=01/02/2026\r\nFP=123456\r\nCoreVer=9\r\n", 2});
    dir.write(QStringLiteral("program/Addition.def"), veridon::test::buildArchive(addition));
    FixtureArchive index;
    // The quarantine index holds one section per quarantined object: two here, while the config
    // claims 9.
    index.members.push_back(FixtureMember{
        QStringLiteral("Info.db"),
        "[abcdefgh]\r\nVirusName=A\r\nPath=C:\\a\r\n[ijklmnop]\r\nVirusName=B\r\nPath=C:\\b\r\n",
        0});
    dir.write(QStringLiteral("program/Quarantine Zone/info.db"),
              veridon::test::buildArchive(index));
    writeConfig("[Statistics]\r\nObjectsQuarantined=9\r\n");

    TSetting s = settings();
    s.Load();
    EXPECT_EQ(s.DefinitionVersion, "2.3.4.5");
    EXPECT_EQ(s.DefinitionDate, "01/02/2026");
    EXPECT_EQ(s.DefinitionCount, "123456");
    EXPECT_EQ(s.ObjectsQuarantined, 2); // the store, not the stale stored count

    // A broken archive later leaves the values of the last good load.
    dir.write(QStringLiteral("program/Addition.def"), QByteArray(300, 'x'));
    // A Load that cannot read the archive keeps the earlier definition fields instead of resetting
    // them to "0", unlike the case where the archive is absent.
    s.Load();
    EXPECT_EQ(s.DefinitionVersion, "2.3.4.5");
}

// Every run saves at its start; a file that already says it all is left alone
// (a replacement is a new file: another inode).
TEST_F(Settings, SavingWhatIsStoredAlreadyLeavesTheFileAlone)
{
    // Reads the inode of config.ini: a Save that writes a new file gets a new inode, and one that
    // leaves the file alone keeps the old one.
    const auto inode = [this] {
        struct stat st
        {
        };
        EXPECT_EQ(::stat(QFile::encodeName(configPath()).constData(), &st), 0);
        return st.st_ino;
    };
    TSetting s = settings();
    s.Load();
    ASSERT_TRUE(s.Save());
    const QByteArray saved = config();
    const ino_t first = inode();
    // update applies the callback and saves. With nothing changed, neither it nor the following
    // Save writes the file.
    ASSERT_TRUE(s.update([](TSetting&) {}));
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(config(), saved);

    // A real change makes update write the file anew, seen as a new inode and the incremented
    // count.
    ASSERT_TRUE(s.update([](TSetting& changed) { changed.TotalScans += 1; }));
    EXPECT_NE(inode(), first);
    EXPECT_TRUE(config().contains("TotalScans=1"));
}

TEST_F(Settings, ReadOnlyFileIsMadeWritable)
{
    writeConfig("[Statistics]\r\nTotalScans=3\r\n");
    // The owner may only read the file, yet Save must still succeed and leave the file writable by
    // its owner.
    ASSERT_TRUE(QFile::setPermissions(configPath(), QFile::ReadOwner));
    TSetting s = settings();
    s.Load();
    EXPECT_EQ(s.TotalScans, 3);
    s.TotalScans = 4;
    ASSERT_TRUE(s.Save());
    EXPECT_TRUE(QFileInfo(configPath()).permissions() & QFile::WriteOwner);
    EXPECT_TRUE(config().contains("TotalScans=4"));
}

TEST_F(Settings, ALinkedFileIsReadButItsTargetNeverChanged)
{
    // Say, a user's file that root's run was pointed at.
    const QString target = dir.path() + QStringLiteral("/elsewhere.ini");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Statistics]\r\nTotalScans=3\r\n");
    }
    // The target is read-only, so any write through the link would have to change its mode; the
    // check below sees its owner bits unchanged.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
    QDir().mkpath(paths.dataDir);
    ASSERT_TRUE(QFile::link(target, configPath()));

    TSetting s = settings();
    s.Load();
    EXPECT_EQ(s.TotalScans, 3);
    s.TotalScans = 4;
    ASSERT_TRUE(s.Save());

    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Save replaced the link with a regular file of its own instead of writing through it, so the
    // target keeps both its mode and its old text.
    EXPECT_EQ(QFileInfo(target).permissions() & owner, QFile::ReadOwner);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Statistics]\r\nTotalScans=3\r\n"));
    EXPECT_FALSE(QFileInfo(configPath()).isSymLink());
    EXPECT_TRUE(config().contains("TotalScans=4"));
}

TEST_F(Settings, WhatIsNoRegularFileIsNeitherReadNorReplaced)
{
    QDir().mkpath(paths.dataDir);
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    // Each case puts something other than a usable regular file at config.ini. A FIFO would block
    // a read, /dev/zero never ends, a folder cannot be read as text, and the last file exceeds 2
    // MiB (2 << 20 bytes of semicolons).
    const Case cases[] = {
        {"a FIFO",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(configPath()).constData(), 0600), 0); }},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", configPath())); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(configPath())); }},
        {"a file beyond any real config.ini",
         [&] { writeConfig("[Statistics]\r\nTotalScans=3\r\n" + QByteArray(2 << 20, ';')); }},
    };
    for (const Case& c : cases) {
        c.make();
        const QFileInfo before(configPath());
        // The time bound catches a Load or Save that would block on the FIFO or keep reading
        // /dev/zero.
        const auto start = std::chrono::steady_clock::now();
        TSetting s = settings();
        s.TotalScans = 41;
        s.Load();
        // TotalScans keeps 41, so nothing was taken from the refused object, not even the count
        // written at the start of the oversized file.
        EXPECT_EQ(s.TotalScans, 41) << c.name;
        EXPECT_FALSE(s.Save()) << c.name;
        EXPECT_FALSE(recordScanStart(s)) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
        const QFileInfo after(configPath());
        EXPECT_EQ(after.isSymLink(), before.isSymLink()) << c.name;
        EXPECT_EQ(after.isDir(), before.isDir()) << c.name;
        EXPECT_EQ(after.size(), before.size()) << c.name;
        // The path is removed both as a file and as a folder so the next case finds it free; one
        // of the two calls simply fails for the kind that is not there.
        QFile::remove(configPath());
        QDir().rmdir(configPath());
    }
}

TEST_F(Settings, StatisticsOfScansAndRemovals)
{
    TSetting s = settings();
    s.Load();
    const QDateTime start = at(2026, 5, 6, 7, 8, 9);
    // recordScanStart counts a scan and sets LastScan, and recordScanEnd sets LastInjectsFound and
    // adds it to the total. Finds of 4 then 3 give 3 last and 7 in all, read back from the file by
    // a new object.
    ASSERT_TRUE(recordScanStart(s, start));
    ASSERT_TRUE(recordScanEnd(s, 4));
    ASSERT_TRUE(recordScanStart(s, start.addSecs(60)));
    ASSERT_TRUE(recordScanEnd(s, 3));

    TSetting r = settings();
    r.Load();
    EXPECT_EQ(r.TotalScans, 2);
    EXPECT_EQ(r.LastScan, start.addSecs(60));
    EXPECT_EQ(r.LastInjectsFound, 3);
    EXPECT_EQ(r.TotalInjectsFound, 7);

    // A total at the largest stored number stays there.
    writeConfig("[Statistics]\r\nTotalScans=2147483647\r\nTotalInjectsFound=2147483640\r\n");
    // r still holds TotalScans 2 in memory, yet the result follows the file's count, so the record
    // functions start from the file's current values. Both 2147483647 + 1 and 2147483640 + 100
    // stop at the 32-bit maximum.
    ASSERT_TRUE(recordScanStart(r, start));
    ASSERT_TRUE(recordScanEnd(r, 100));
    EXPECT_EQ(r.TotalScans, 2147483647);
    EXPECT_EQ(r.TotalInjectsFound, 2147483647);

    // A removal counts the quarantine again.
    using veridon::test::FixtureArchive;
    using veridon::test::FixtureMember;
    FixtureArchive index;
    index.members.push_back(
        FixtureMember{QStringLiteral("Info.db"), "[abcdefgh]\r\nVirusName=A\r\n", 0});
    dir.write(QStringLiteral("program/Quarantine Zone/info.db"),
              veridon::test::buildArchive(index));
    // recordRemovalEnd counts the quarantine index again (one section, so 1) and saves that count.
    ASSERT_TRUE(recordRemovalEnd(r));
    EXPECT_EQ(r.ObjectsQuarantined, 1);
    EXPECT_TRUE(config().contains("\r\nObjectsQuarantined=1\r\n"));
}

TEST_F(Settings, ScansOfSeveralProcessesAtOnceAllCount)
{
    {
        // A first Save creates the file, so every child starts from the same stored state.
        TSetting s = settings();
        s.Load();
        ASSERT_TRUE(s.Save());
    }
    constexpr int kProcesses = 4;
    constexpr int kScansEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Each child counts 25 scans with 2 finds each. The totals must reach 100 and 200, so no
        // process may overwrite another's update between reading and saving.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A child opens its own Environment instead of using the parent's object after fork.
            auto own = Environment::openEmpty();
            TSetting s(paths, *own);
            bool saved = true;
            // The record calls come before "&& saved", so they run every time even after an
            // earlier failure. The child then leaves through _exit, which skips atexit handlers
            // and static destructors in the copied test process.
            for (int i = 0; i < kScansEach; ++i)
                saved = recordScanStart(s) && recordScanEnd(s, 2) && saved;
            ::_exit(saved ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TSetting r = settings();
    r.Load();
    EXPECT_EQ(r.TotalScans, kProcesses * kScansEach);
    EXPECT_EQ(r.TotalInjectsFound, 2 * kProcesses * kScansEach);
}

TEST_F(Settings, LanguageIsOneOfTheLanguageFolder)
{
    struct Case
    {
        const char* stored;
        bool withEnglish;
        const char* selected;
        const char* loaded; // the language whose texts answer
    };
    // A stored name that matches a .lng file ignoring case takes that file's spelling. An unknown
    // name falls back to English when English.lng exists; without it, the stored name stays and
    // the texts come from the one file present.
    const Case cases[] = {
        {"Deutsch", true, "Deutsch", "Deutsch"},
        {"deutsch", true, "Deutsch", "Deutsch"},
        {"Klingon", true, "English", "English"},
        {"Klingon", false, "Klingon", "Deutsch"}, // the only one there stays loaded
    };
    for (const Case& c : cases) {
        // The Language folder is rebuilt for each case so that an English.lng from an earlier case
        // does not linger.
        QDir(paths.programDir + QStringLiteral("/Language")).removeRecursively();
        dir.write(QStringLiteral("program/Language/Deutsch.lng"),
                  "[ORVEL_M]\r\nDayAgo=vor %d Tag\r\n");
        if (c.withEnglish)
            dir.write(QStringLiteral("program/Language/English.lng"), "[ORVEL_M]\r\n");
        writeConfig(QByteArray("[setting]\r\nLanguage=") + c.stored + "\r\n");
        TSetting s = settings();
        s.Load();
        EXPECT_EQ(s.Language, QString::fromLatin1(c.selected)) << c.stored;
        EXPECT_EQ(s.language().currentIdentifier(), QString::fromLatin1(c.loaded)) << c.stored;
    }
}

TEST(SettingTimes, DateTimeTextIsFixedWhateverTheLocale)
{
    const QDateTime time(QDate(2009, 8, 5), QTime(9, 5, 3));
    // formatDateTime pads month, day and each time field to two digits, with a four-digit year,
    // whatever the locale.
    EXPECT_EQ(TSetting::formatDateTime(time), "08/05/2009 09:05:03");
    EXPECT_EQ(TSetting::parseDateTime("08/05/2009 09:05:03"), time);
    // Parsing trims surrounding spaces and accepts single-digit fields, and a date with no time
    // means midnight.
    EXPECT_EQ(TSetting::parseDateTime(" 8/5/2009 9:05:03 "), time);
    EXPECT_EQ(TSetting::parseDateTime("8/5/2009"), QDateTime(QDate(2009, 8, 5), QTime(0, 0)));
    // Rejected in turn: a dash, empty text, the year-first form, a two-digit year, month 13, hour
    // 24, an hour without minutes, and trailing text.
    for (const char* bad : {"-", "", "2009-08-05 09:05:03", "08/05/09 09:05:03", "13/01/2009",
                            "08/05/2009 24:00:00", "08/05/2009 9", "08/05/2009 09:05:03 x"})
        EXPECT_FALSE(TSetting::parseDateTime(QString::fromLatin1(bad))) << bad;
    // The never-scanned mark formats to the kNeverScanned text, which a first Save writes as
    // LastScan.
    EXPECT_EQ(TSetting::formatDateTime(TSetting::neverScanned()),
              QString::fromLatin1(TSetting::kNeverScanned));
}
