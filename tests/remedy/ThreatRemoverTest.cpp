/*
 * Drives ThreatRemover over a fixture Windows layout and checks what it leaves behind. Each test
 * fills a FixturePrefix with files, registry data, symbolic or hard links, or running copies of
 * sleep. It then hands the remover a list of ResultRow items and inspects the fixture, the
 * QuarantineStore kept under the per-test program folder, and what RecordingRemovalHost was told.
 * Services come from standardRemovalServices with progressPause swapped for a recorder, so no run
 * waits and pause lengths can be counted. An environment must be open before services are built
 * from it.
 */
#include "remedy/ThreatRemover.h"

#include "engine/session/ScanHost.h"
#include "platform/ProcessTable.h"
#include "remedy/StandardRemoval.h"
#include "store/QuarantineStore.h"
#include "support/FixturePrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veridon;
using veridon::test::FixturePrefix;
using veridon::test::TempDir;

namespace {

// The window of these tests: it keeps what removal told it.
class RecordingRemovalHost : public RemovalHost
{
public:
    // Captions start empty and images at -1, so a row that removal never touched is easy to tell
    // apart. at() makes a report for a row past the list throw instead of writing out of range.
    explicit RecordingRemovalHost(std::size_t rows) : captions(rows), images(rows, -1) {}

    std::vector<QString> captions;
    std::vector<int> images;
    // Every progress call in order, so a test can check the first, the last and any step between.
    std::vector<std::pair<int, int>> progress;
    // Posted commands as code and parameter pairs; the first test expects a single 1, 0 pair after
    // its run.
    std::vector<std::pair<int, int>> commands;
    QString status;

    void setStatus(const QString& text) override { status = text; }
    void setProgress(int position, int maximum) override
    {
        progress.emplace_back(position, maximum);
    }
    void setCaption(std::size_t row, const QString& caption) override
    {
        captions.at(row) = caption;
    }
    void setImageIndex(std::size_t row, int imageIndex) override { images.at(row) = imageIndex; }
    void postCommand(int code, int param) override { commands.emplace_back(code, param); }
};

// Rows are ticked by default. The caption starts as the threat name and the image as 2, so a
// changed caption or image shows that removal reported on that row.
ResultRow row(const QString& name, const QString& type, const QString& object,
              const QString& extra = {}, bool checked = true)
{
    ResultRow r;
    r.record = {name, type, object, extra, QStringLiteral("9-1"), 2};
    r.caption = name;
    r.imageIndex = 2;
    r.checked = checked;
    return r;
}

class ThreatRemoverTest : public ::testing::Test
{
protected:
    // Services are built from the environment, so they must come after open.
    void SetUp() override
    {
        prefix.addStandardLayout();
        environment = prefix.open();
        useServices();
    }

    void useServices()
    {
        services = standardRemovalServices(*environment);
        // Records pause lengths instead of sleeping; the progress test counts them.
        services.progressPause = [this](int ms) { pauses.push_back(ms); };
    }

    // Lives under the TempDir program, which each test gets fresh, so the quarantine starts empty.
    QString quarantineFolder() const { return QuarantineStore::folderOf(program.path()); }
    std::vector<QuarantineEntry> quarantined()
    {
        return QuarantineStore(quarantineFolder(), *environment).List();
    }

    ThreatRemover remover(RemovalHost& host, bool withQuarantine = true)
    {
        ThreatRemover::Parameters p;
        // A blank folder name turns quarantine off: files are deleted with no copy, as
        // WithoutQuarantineFolderNothingIsCopied shows.
        p.quarantineFolder = withQuarantine ? quarantineFolder() : QStringLiteral("  ");
        // Image index given to rows that were removed; rows that stay keep the recording host's
        // -1.
        p.removedImageIndex = 0;
        p.statusText = QStringLiteral("Removing");
        return ThreatRemover(*environment, services, host, p);
    }

    // Checks through the environment's file view by Windows path, while QFileInfo::exists takes
    // host paths.
    bool exists(const QString& windowsPath) { return environment->files().exists(windowsPath); }

    FixturePrefix prefix;
    TempDir program;
    std::unique_ptr<Environment> environment;
    RemovalServices services;
    std::vector<int> pauses;
};

} // namespace

// a.exe is made read-only, kept.exe is unticked and never.exe does not exist. The missing file
// still counts as removed, the read-only one is copied and deleted, and only a.exe reaches the
// quarantine.
TEST_F(ThreatRemoverTest, FilesAreQuarantinedReadOnlyClearedAndDeleted)
{
    const QString hostFile = prefix.addFile(QStringLiteral("C:\\evil\\a.exe"), "MZ evil");
    QFile::setPermissions(hostFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    prefix.addFile(QStringLiteral("C:\\evil\\kept.exe"), "MZ not ticked");
    const std::vector<ResultRow> rows{
        row(QStringLiteral("Trojan.A"), QStringLiteral("File"), QStringLiteral("C:\\evil\\a.exe")),
        row(QStringLiteral("Trojan.K"), QStringLiteral("File"),
            QStringLiteral("C:\\evil\\kept.exe"), {}, false),
        row(QStringLiteral("Trojan.Gone"), QStringLiteral("File"),
            QStringLiteral("C:\\evil\\never.exe")),
    };
    RecordingRemovalHost host(rows.size());
    ThreatRemover r = remover(host);
    r.run(rows);

    EXPECT_FALSE(exists(QStringLiteral("C:\\evil\\a.exe")));
    EXPECT_TRUE(exists(QStringLiteral("C:\\evil\\kept.exe")));
    const auto entries = quarantined();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, QStringLiteral("C:\\evil\\a.exe"));
    EXPECT_EQ(entries[0].virusName, QStringLiteral("Trojan.A"));
    EXPECT_TRUE(QFileInfo::exists(
        QuarantineStore(quarantineFolder(), *environment).objectPath(entries[0].id)));

    EXPECT_EQ(host.captions[0], QStringLiteral("Quarantined - Trojan.A"));
    EXPECT_EQ(host.captions[1], QString()); // unticked: untouched
    EXPECT_EQ(host.captions[2], QStringLiteral("Removed - Trojan.Gone"));
    EXPECT_EQ(host.images, (std::vector<int>{0, -1, 0}));
    EXPECT_TRUE(r.remainingRows().empty());
    // No row is left remaining, one command is posted, and the status shown is the statusText from
    // the parameters.
    EXPECT_EQ(host.commands, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(host.status, QStringLiteral("Removing"));
}

TEST_F(ThreatRemoverTest, WithoutQuarantineFolderNothingIsCopied)
{
    prefix.addFile(QStringLiteral("C:\\evil\\b.exe"), "MZ");
    const std::vector<ResultRow> rows{
        row(QStringLiteral("Trojan.B"), QStringLiteral("File"), QStringLiteral("C:\\evil\\b.exe"))};
    RecordingRemovalHost host(rows.size());
    remover(host, false).run(rows);
    EXPECT_FALSE(QFileInfo::exists(quarantineFolder()));
    EXPECT_EQ(host.captions[0], QStringLiteral("Removed - Trojan.B"));
    EXPECT_FALSE(exists(QStringLiteral("C:\\evil\\b.exe")));
}

// Five ways quarantine can fail. In each, neither the ticked file nor the file inside the ticked
// folder may be deleted, and both rows stay remaining with image -1. Each caption reads "Not
// removed: ", the reason, " - " and the threat name.
TEST_F(ThreatRemoverTest, AFileIsDeletedOnlyOnceItsCopyIsSafe)
{
    enum class Fault
    {
        EmptyIndex,
        DamagedIndex,
        FolderIsAFile,
        OverTheLimit,
        WriteFails
    };
    const struct
    {
        const char* name;
        Fault fault;
        const char* reason; // part of the row's caption
    } cases[] = {
        {"empty index", Fault::EmptyIndex, "Quarantine data broken down!"},
        {"damaged index", Fault::DamagedIndex, "Quarantine data broken down!"},
        {"quarantine folder is a file", Fault::FolderIsAFile, "Cannot create the folder"},
        {"file over the limit", Fault::OverTheLimit, "larger than the quarantine's limit"},
        {"write fails", Fault::WriteFails, "not quarantined"},
    };
    // Incompressible content: its copy is as large as the file.
    QByteArray noise(300000, '\0');
    // Filled once and reused by every case.
    for (char& c : noise)
        c = char(QRandomGenerator::global()->generate());
    for (const auto& c : cases) {
        // A new program folder per case, so one fault does not carry over into the next; the
        // quarantine zone holds only what this case writes.
        TempDir own;
        const QString zone = QuarantineStore::folderOf(own.path());
        // Written again each case because the end of the loop removes both files.
        const QString file = prefix.addFile(QStringLiteral("C:\\evil\\kept.exe"), noise);
        const QString inFolder = prefix.addFile(QStringLiteral("C:\\evil\\ads\\kept.dat"), noise);
        switch (c.fault) {
        case Fault::EmptyIndex:
            // An info.db with no bytes, and one of 500 'x' bytes below, both end in "Quarantine
            // data broken down!".
            own.write(QStringLiteral("Quarantine Zone/info.db"), QByteArray());
            break;
        case Fault::DamagedIndex:
            own.write(QStringLiteral("Quarantine Zone/info.db"), QByteArray(500, 'x'));
            break;
        case Fault::FolderIsAFile:
            // A plain file takes the zone's name, so the zone folder cannot be created.
            own.write(QStringLiteral("Quarantine Zone"), "not a folder");
            break;
        case Fault::OverTheLimit:
            // kMaxObjectSize + 1 bytes, the smallest size over the limit.
            ASSERT_TRUE(QFile::resize(file, qint64(QuarantineStore::kMaxObjectSize) + 1));
            ASSERT_TRUE(QFile::resize(inFolder, qint64(QuarantineStore::kMaxObjectSize) + 1));
            break;
        case Fault::WriteFails:
            // Nothing to prepare: the file size limit is set just around run below.
            break;
        }
        const std::vector<ResultRow> rows{
            row(QStringLiteral("Trojan.Kept"), QStringLiteral("File"),
                QStringLiteral("C:\\evil\\kept.exe")),
            row(QStringLiteral("Adware.Kept"), QStringLiteral("Folder"),
                QStringLiteral("C:\\evil\\ads")),
        };
        RecordingRemovalHost host(rows.size());
        ThreatRemover::Parameters p;
        // The zone sits in this case's own folder, not the fixture's quarantineFolder.
        p.quarantineFolder = zone;
        ThreatRemover r(*environment, services, host, p);
        // A file size limit makes every write above 64 KiB fail, as a full disk does.
        struct rlimit before
        {
        };
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending
        // the test process; the old handler is put back after the run.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fault == Fault::WriteFails) {
            ::getrlimit(RLIMIT_FSIZE, &before);
            struct rlimit small = before;
            small.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        r.run(rows);
        // The old limit comes back right after run, so the checks and later cases can write
        // freely.
        if (c.fault == Fault::WriteFails)
            ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);

        EXPECT_TRUE(QFileInfo::exists(file)) << c.name;
        EXPECT_TRUE(QFileInfo::exists(inFolder)) << c.name;
        EXPECT_EQ(r.remainingRows(), (std::vector<std::size_t>{0, 1})) << c.name;
        EXPECT_EQ(host.images, (std::vector<int>{-1, -1})) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(host.captions[i].startsWith(QStringLiteral("Not removed: ")))
                << c.name << ": " << host.captions[i].toStdString();
            EXPECT_TRUE(host.captions[i].contains(QLatin1String(c.reason)))
                << c.name << ": " << host.captions[i].toStdString();
            EXPECT_TRUE(
                host.captions[i].endsWith(QStringLiteral(" - ") + rows[i].record.threatName));
        }
        // Nothing half-made is left in the quarantine.
        if (QFileInfo(zone).isDir()) {
            for (const QString& left : QDir(zone).entryList(QDir::Files | QDir::Hidden))
                EXPECT_TRUE(left == QLatin1String("info.db") ||
                            left == QLatin1String("info.db.lock"))
                    << c.name << ": " << left.toStdString();
        }
        QFile::remove(file);
        QFile::remove(inFolder);
    }
}

// One run over six registry rows: a value, a key with a subkey, string data, dword data with
// numeric and non-numeric good text, and a whole hive.
TEST_F(ThreatRemoverTest, RegistryKeysValuesAndHijackedData)
{
    prefix.addRegistryText(QStringLiteral(R"(
[HKLM\Software\Run]
"x"="evil.exe"
"y"="good.exe"
[HKCU\Software\EvilCorp\Sub]
"a"="1"
[HKCU\Software\Main]
"Start Page"="http://bad.example/"
"NoTaskMgr"=dword:00000001
"Other"=dword:00000001
)"));
    // Reopened so the new registry text is seen, with services rebuilt from this environment
    // instead of the one opened in SetUp.
    environment = prefix.open();
    useServices();
    const std::vector<ResultRow> rows{
        row(QStringLiteral("V"), QStringLiteral("Registry Value"),
            QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Run Value=x")),
        row(QStringLiteral("K"), QStringLiteral("Registry Key"),
            QStringLiteral("HKEY_CURRENT_USER\\Software\\EvilCorp")),
        row(QStringLiteral("S"), QStringLiteral("Registry Data"),
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Main Value=Start Page"),
            QStringLiteral("http://bad.example/^about:blank")),
        row(QStringLiteral("D"), QStringLiteral("Registry Data"),
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Main Value=NoTaskMgr"),
            QStringLiteral("1|0")),
        row(QStringLiteral("N"), QStringLiteral("Registry Data"),
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Main Value=Other"),
            QStringLiteral("1|zero")),
        row(QStringLiteral("R"), QStringLiteral("Registry Key"),
            QStringLiteral("HKEY_CURRENT_USER")),
    };
    RecordingRemovalHost host(rows.size());
    ThreatRemover r = remover(host);
    r.run(rows);

    Registry& reg = environment->registry();
    // Only the named value x goes; its sibling y and the key Software\Run stay.
    EXPECT_FALSE(
        reg.value(RegRoot::LocalMachine, QStringLiteral("Software\\Run"), QStringLiteral("x")));
    EXPECT_TRUE(
        reg.value(RegRoot::LocalMachine, QStringLiteral("Software\\Run"), QStringLiteral("y")));
    EXPECT_TRUE(reg.keyExists(RegRoot::LocalMachine, QStringLiteral("Software\\Run")));
    // The key row removes the key together with its subkey Sub.
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, QStringLiteral("Software\\EvilCorp")));
    // String data takes the part after '^' and dword data the decimal after '|'. "zero" is no
    // number, so Other keeps 1.
    EXPECT_EQ(reg.readString(RegRoot::CurrentUser, QStringLiteral("Software\\Main"),
                             QStringLiteral("Start Page")),
              QStringLiteral("about:blank"));
    EXPECT_EQ(reg.readDword(RegRoot::CurrentUser, QStringLiteral("Software\\Main"),
                            QStringLiteral("NoTaskMgr")),
              0u);
    EXPECT_EQ(reg.readDword(RegRoot::CurrentUser, QStringLiteral("Software\\Main"),
                            QStringLiteral("Other")),
              1u);
    // A whole hive is never deleted.
    EXPECT_TRUE(reg.keyExists(RegRoot::CurrentUser, QStringLiteral("Software\\Main")));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(host.captions[i], QStringLiteral("Removed - ") + rows[i].record.threatName);
    // The rows that failed say so, keep their image and are reported as remaining.
    EXPECT_EQ(host.captions[4],
              QStringLiteral("Not removed: the good data could not be written back - N"));
    EXPECT_EQ(host.captions[5], QStringLiteral("Not removed: it is still in the registry - R"));
    // Remaining rows are indexes into the list given to run.
    EXPECT_EQ(r.remainingRows(), (std::vector<std::size_t>{4, 5}));
    EXPECT_EQ(host.images, (std::vector<int>{0, 0, 0, 0, -1, -1}));
}

// Two ticked folders come before a file row. Folder one holds a symlink to an outside folder and
// one to an outside file. Both folders must vanish while C:\ads stays, and nothing behind the
// links may be touched.
TEST_F(ThreatRemoverTest, FoldersGoLastDepthFirstAndLinksAreRemovedAsLinks)
{
    TempDir outside;
    const QString target = outside.write(QStringLiteral("keep/precious.txt"), "keep me");
    prefix.addFile(QStringLiteral("C:\\ads\\one\\a.dat"), "a");
    prefix.addFile(QStringLiteral("C:\\ads\\one\\deep\\b.dat"), "b");
    prefix.addFile(QStringLiteral("C:\\ads\\two\\c.dat"), "c");
    const QString linkInside = prefix.hostPath(QStringLiteral("C:\\ads\\one\\outside"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside.file(QStringLiteral("keep"))).constData(),
                        QFile::encodeName(linkInside).constData()),
              0);
    const QString linkedFile = prefix.hostPath(QStringLiteral("C:\\ads\\one\\file-link.txt"));
    ASSERT_EQ(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkedFile).constData()),
        0);
    prefix.addFile(QStringLiteral("C:\\ads\\late.exe"), "MZ");

    const std::vector<ResultRow> rows{
        row(QStringLiteral("F1"), QStringLiteral("Folder"), QStringLiteral("C:\\ads\\one")),
        row(QStringLiteral("F2"), QStringLiteral("Folder"), QStringLiteral("C:\\ads\\two")),
        row(QStringLiteral("L"), QStringLiteral("File"), QStringLiteral("C:\\ads\\late.exe")),
    };
    RecordingRemovalHost host(rows.size());
    ThreatRemover r = remover(host);
    r.run(rows);

    EXPECT_FALSE(exists(QStringLiteral("C:\\ads\\one")));
    EXPECT_FALSE(exists(QStringLiteral("C:\\ads\\two")));
    EXPECT_TRUE(exists(QStringLiteral("C:\\ads")));
    EXPECT_EQ(test::readAll(target), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo::exists(outside.file(QStringLiteral("keep"))));
    // The file row went first although it came last; folder files carry the
    // folder's threat name; linked content is never copied.
    std::vector<QString> order;
    for (const QuarantineEntry& entry : quarantined())
        order.push_back(entry.virusName + QLatin1Char(':') + entry.path);
    // Checked first so that indexing order[0] cannot run past the end.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], QStringLiteral("L:C:\\ads\\late.exe"));
    QStringList rest;
    for (std::size_t i = 1; i < order.size(); ++i)
        rest.append(order[i]);
    // The test does not rely on any order among folder files, so they are sorted before comparing.
    rest.sort(Qt::CaseInsensitive);
    EXPECT_EQ(rest, (QStringList{QStringLiteral("F1:C:\\ads\\one\\a.dat"),
                                 QStringLiteral("F1:C:\\ads\\one\\deep\\b.dat"),
                                 QStringLiteral("F2:C:\\ads\\two\\c.dat")}));
    // Exactly four entries: neither link nor what it points to was copied.
    EXPECT_EQ(quarantined().size(), 4u);
    // All three rows get image 0 and none remain.
    EXPECT_EQ(host.images, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(host.captions[0], QStringLiteral("Removed - F1"));
    EXPECT_TRUE(r.remainingRows().empty());
}

namespace {

// Starts `image` under the name `name`; returns once it runs from that file.
pid_t startProgram(const QString& image, const char* name)
{
    // The child runs image with argv[0] set to name and argument 60, so a copy of sleep stays
    // alive for a minute. _exit keeps a failed child from going on into the test's own code.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(QFile::encodeName(image).constData(), name, "60", nullptr);
        ::_exit(127);
    }
    // Polls up to 200 times at 10 ms, about two seconds, until /proc/<pid>/exe names image. The
    // pid is returned even if that never happens.
    for (int i = 0;
         i < 200 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != image;
         ++i)
        ::usleep(10000);
    return pid;
}

// Waits up to three seconds for the process to end; true when it ended by a signal.
bool endedBySignal(pid_t pid)
{
    // Polls waitpid without blocking, 300 times at 10 ms. A process still running after that is
    // killed and reaped so none is left behind, and false is returned.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 300 && ended == 0; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0)
            ::usleep(10000);
    }
    if (ended != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    return WIFSIGNALED(status);
}

} // namespace

// A copy of sleep runs from the detected path under the same name as a decoy started first from
// outside the fixture. Matching by name alone would pick the decoy. The row is of type Memory
// Process.
TEST_F(ThreatRemoverTest, OnlyTheProgramRunningTheDetectedFileIsEnded)
{
    const QString sleepBinary = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleepBinary.isEmpty());
    const QString host = prefix.hostPath(QStringLiteral("C:\\run\\sleeper.exe"));
    QDir().mkpath(QFileInfo(host).absolutePath());
    ASSERT_TRUE(QFile::copy(sleepBinary, host));
    // A user's own program of the same name, started first from elsewhere.
    TempDir home;
    const QString decoyImage = home.file(QStringLiteral("sleeper.exe"));
    ASSERT_TRUE(QFile::copy(sleepBinary, decoyImage));
    const pid_t decoy = startProgram(decoyImage, "sleeper.exe");
    const pid_t pid = startProgram(host, "sleeper.exe");
    ASSERT_GT(decoy, 0);
    ASSERT_GT(pid, 0);
    // Confirms the child really runs from the detected file before removal starts.
    ASSERT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(), host);
    const QString object = environment->files().toWindowsPath(host);
    ASSERT_FALSE(object.isEmpty());

    const std::vector<ResultRow> rows{
        row(QStringLiteral("Trojan.Sleeper"), QStringLiteral("Memory Process"), object)};
    RecordingRemovalHost recording(rows.size());
    ThreatRemover r = remover(recording);
    r.run(rows);

    EXPECT_TRUE(endedBySignal(pid));
    // kill with signal 0 only probes; 0 means the decoy still exists.
    EXPECT_EQ(::kill(decoy, 0), 0); // the namesake lives on
    ::kill(decoy, SIGKILL);
    ::waitpid(decoy, nullptr, 0);
    EXPECT_FALSE(QFileInfo::exists(host));
    EXPECT_TRUE(QFileInfo::exists(decoyImage));
    EXPECT_EQ(recording.captions[0], QStringLiteral("Quarantined - Trojan.Sleeper"));
    EXPECT_TRUE(r.remainingRows().empty());
}

TEST_F(ThreatRemoverTest, AProgramStartedFromASecondNameOfTheFileIsNotEnded)
{
    // The detected file is a hard link of a program outside the environment
    // that someone runs from there: that program is not the environment's.
    const QString sleepBinary = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleepBinary.isEmpty());
    TempDir home;
    const QString outside = QFileInfo(home.file(QStringLiteral("tool"))).absoluteFilePath();
    ASSERT_TRUE(QFile::copy(sleepBinary, outside));
    const QString host = prefix.hostPath(QStringLiteral("C:\run\twin.exe"));
    QDir().mkpath(QFileInfo(host).absolutePath());
    // link fails when the two folders cannot share a hard link, and the test is skipped then.
    if (::link(QFile::encodeName(outside).constData(), QFile::encodeName(host).constData()) != 0)
        GTEST_SKIP() << "no hard links between these folders";
    // The outside name is running; the fixture name is the same file under a second name.
    const pid_t other = startProgram(outside, "tool");
    ASSERT_GT(other, 0);
    const QString object = environment->files().toWindowsPath(host);

    const std::vector<ResultRow> rows{
        row(QStringLiteral("Trojan.Twin"), QStringLiteral("File"), object)};
    RecordingRemovalHost recording(rows.size());
    ThreatRemover r = remover(recording);
    r.run(rows);

    // endedBySignal waits three seconds, then kills the process itself and returns false.
    EXPECT_FALSE(endedBySignal(other)); // lived on until the test ended it
    EXPECT_TRUE(QFileInfo::exists(outside));
    // Held as a running image it stays, unscheduled, and says so.
    EXPECT_TRUE(QFileInfo::exists(host));
    EXPECT_TRUE(recording.captions[0].startsWith(QStringLiteral("Not removed: ")))
        << recording.captions[0].toStdString();
    EXPECT_EQ(r.remainingRows(), std::vector<std::size_t>{0});
}

TEST_F(ThreatRemoverTest, ADetectedFolderThatIsALinkGoesAsALink)
{
    // The detected folder was put somewhere else and linked back; what it
    // points to holds a file of the user's.
    TempDir outside;
    const QString precious = outside.write(QStringLiteral("ads/precious.txt"), "keep");
    const QString cached = outside.write(QStringLiteral("ads/cache/offers.dat"), "offers");
    // Deeper down, a real detected folder whose subfolder is a link.
    const QString inner = outside.write(QStringLiteral("inner/data.txt"), "inner data");
    prefix.addFile(QStringLiteral("C:\\apps\\two\\own.dat"), "own");
    prefix.addFolder(QStringLiteral("C:\\apps"));
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside.file(QStringLiteral("ads"))).constData(),
                  QFile::encodeName(prefix.hostPath(QStringLiteral("C:\\apps\\one"))).constData()),
        0);
    ASSERT_EQ(
        ::symlink(
            QFile::encodeName(outside.file(QStringLiteral("inner"))).constData(),
            QFile::encodeName(prefix.hostPath(QStringLiteral("C:\\apps\\two\\sub"))).constData()),
        0);

    // The rows a scan that walked behind the links would have made.
    const std::vector<ResultRow> rows{
        row(QStringLiteral("Ads"), QStringLiteral("Folder"), QStringLiteral("C:\\apps\\one")),
        row(QStringLiteral("Ads"), QStringLiteral("File"),
            QStringLiteral("C:\\apps\\one\\precious.txt")),
        row(QStringLiteral("Ads"), QStringLiteral("Folder"),
            QStringLiteral("C:\\apps\\one\\cache")),
        row(QStringLiteral("Two"), QStringLiteral("Folder"), QStringLiteral("C:\\apps\\two")),
        row(QStringLiteral("Two"), QStringLiteral("File"),
            QStringLiteral("C:\\apps\\two\\sub\\data.txt")),
    };
    // The outside data must survive both with and without quarantine. Each pass ends by recreating
    // own.dat and both links, so the second pass starts from the same layout.
    for (const bool withQuarantine : {true, false}) {
        RecordingRemovalHost host(rows.size());
        ThreatRemover r = remover(host, withQuarantine);
        r.run(rows);

        EXPECT_EQ(test::readAll(precious), QByteArray("keep"));
        EXPECT_EQ(test::readAll(cached), QByteArray("offers"));
        EXPECT_EQ(test::readAll(inner), QByteArray("inner data"));
        // C:\apps\one is removed as a link: no symlink is left there, while its target folder
        // keeps its files.
        EXPECT_FALSE(QFileInfo(prefix.hostPath(QStringLiteral("C:\\apps\\one"))).isSymLink());
        EXPECT_FALSE(exists(QStringLiteral("C:\\apps\\one")));
        EXPECT_FALSE(exists(QStringLiteral("C:\\apps\\two")));
        EXPECT_TRUE(exists(QStringLiteral("C:\\apps")));
        // The files behind the links were never the threat's: not removed, and said so.
        EXPECT_EQ(r.remainingRows(), (std::vector<std::size_t>{1, 4}));
        EXPECT_TRUE(host.captions[1].startsWith(QStringLiteral("Not removed: ")));
        EXPECT_TRUE(host.captions[1].contains(QStringLiteral("symbolic link")))
            << host.captions[1].toStdString();
        EXPECT_TRUE(host.captions[4].contains(QStringLiteral("symbolic link")))
            << host.captions[4].toStdString();
        EXPECT_EQ(host.captions[0], QStringLiteral("Removed - Ads"));
        // Every entry is own.dat: files behind a link are never copied, in either pass.
        for (const QuarantineEntry& entry : quarantined())
            EXPECT_EQ(entry.path, QStringLiteral("C:\\apps\\two\\own.dat"));
        // Again as the next run finds it: nothing of the detected folders is left.
        prefix.addFile(QStringLiteral("C:\\apps\\two\\own.dat"), "own");
        ASSERT_EQ(
            ::symlink(
                QFile::encodeName(outside.file(QStringLiteral("ads"))).constData(),
                QFile::encodeName(prefix.hostPath(QStringLiteral("C:\\apps\\one"))).constData()),
            0);
        ASSERT_EQ(::symlink(QFile::encodeName(outside.file(QStringLiteral("inner"))).constData(),
                            QFile::encodeName(prefix.hostPath(QStringLiteral("C:\\apps\\two\\sub")))
                                .constData()),
                  0);
    }
}

TEST_F(ThreatRemoverTest, AFolderThatStaysIsNotShownAsRemoved)
{
    prefix.addFile(QStringLiteral("C:\\ads\\a.dat"), "a");
    prefix.addFile(QStringLiteral("C:\\ads\\deep\\b.dat"), "b");
    // An empty file grown to one byte over kMaxObjectSize, so it cannot be quarantined.
    const QString big = prefix.addFile(QStringLiteral("C:\\ads\\deep\\big.dat"));
    ASSERT_TRUE(QFile::resize(big, qint64(QuarantineStore::kMaxObjectSize) + 1));
    const std::vector<ResultRow> rows{
        row(QStringLiteral("Ads"), QStringLiteral("Folder"), QStringLiteral("C:\\ads"))};
    RecordingRemovalHost host(rows.size());
    ThreatRemover r = remover(host);
    r.run(rows);

    // What could be copied is gone; the rest and its folders stay, and the row says why.
    EXPECT_FALSE(exists(QStringLiteral("C:\\ads\\a.dat")));
    EXPECT_FALSE(exists(QStringLiteral("C:\\ads\\deep\\b.dat")));
    EXPECT_TRUE(QFileInfo::exists(big));
    // Because big.dat stays, deep and C:\ads stay too. The folder row therefore remains with image
    // -1, and only a.dat and b.dat are quarantined.
    EXPECT_EQ(r.remainingRows(), std::vector<std::size_t>{0});
    EXPECT_EQ(host.images[0], -1);
    EXPECT_TRUE(host.captions[0].startsWith(
        QStringLiteral("Not removed: C:\\ads\\deep\\big.dat: not quarantined: ")))
        << host.captions[0].toStdString();
    EXPECT_EQ(quarantined().size(), 2u);
}

TEST_F(ThreatRemoverTest, ProgressRunsThroughItsStepsAndEndsFull)
{
    // Ten rows of type Other on made-up objects; each is still reported as removed.
    std::vector<ResultRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(row(QStringLiteral("T%1").arg(i), QStringLiteral("Other"),
                           QStringLiteral("x%1").arg(i)));
    RecordingRemovalHost host(rows.size());
    remover(host).run(rows);
    // n = 10: maximum 10 + Round(5.5) + 100 = 116; 100 single steps first.
    ASSERT_GE(host.progress.size(), 101u);
    // Position 0 of 116 opens the run, and the hundredth single step reaches 100 of 116.
    EXPECT_EQ(host.progress[0], std::make_pair(0, 116));
    EXPECT_EQ(host.progress[100], std::make_pair(100, 116));
    // The last call sets a full bar, 100 of 100.
    EXPECT_EQ(host.progress.back(), std::make_pair(100, 100));
    // Row 9: 100 + 9 * 10 / 115.
    EXPECT_EQ(host.progress[host.progress.size() - 2], std::make_pair(100, 116));
    // One 20 ms pause per opening step and one 10 ms pause per row.
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 20), 100);
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 10), 10);
    for (const QString& caption : host.captions)
        EXPECT_TRUE(caption.startsWith(QStringLiteral("Removed - T")));
}
