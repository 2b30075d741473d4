// Real-time protection over a fixture prefix: what is written into watched
// folders is checked, reported, quarantined or offered to the user; links are
// never followed; folders that come and go stay watched.
#include "app/RealTimeProtection.h"

#include "platform/Environment.h"
#include "store/QuarantineStore.h"
#include "support/DefinitionFixture.h"
#include "support/FixturePrefix.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <unistd.h>

using namespace veridon;
using namespace std::chrono_literals;

namespace {

// The definitions written in SetUp hold one entry keyed by the MD5 of these exact bytes, so only a
// file with this content is detected; kClean matches nothing.
const QByteArray kMalware = "MZ generated test threat for real-time protection";
const QByteArray kClean = "MZ an ordinary program";
// The upper bound for every wait; each wait ends as soon as its condition holds, so this only
// costs time when a test fails.
constexpr auto kPatience = 30s; // events come in milliseconds; a loaded machine may take long

// What the protection reported, for the test thread to wait on.
class Recorder
{
public:
    // The callbacks may be called from the protection's own thread; each changes the fields under
    // the mutex through add and then wakes any waiter.
    RealTimeProtection::Events events()
    {
        RealTimeProtection::Events events;
        events.analysed = [this](const QString& path) { add([&] { analysed.append(path); }); };
        events.askToRemove = [this](const ThreatFound& t) { add([&] { asked.push_back(t); }); };
        events.handled = [this](const ThreatFound& t, const RemovalOutcome* outcome) {
            // The outcome arrives as a pointer that may be null; it is copied into an optional, so
            // a null is kept as nullopt in the record.
            add([&] { handled.push_back({t, outcome ? std::optional(*outcome) : std::nullopt}); });
        };
        events.notice = [this](const QString& message) { add([&] { notices.append(message); }); };
        events.watchingChanged = [this](bool on) { add([&] { watching = on; }); };
        return events;
    }

    // The predicate runs with the mutex held, so it may read the fields directly; the result is
    // false if kPatience passes first.
    template <typename Predicate> bool waitFor(Predicate predicate)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return predicate(); });
    }
    bool waitAnalysed(const QString& path)
    {
        return waitFor([&] { return analysed.contains(path, Qt::CaseInsensitive); });
    }
    // Reads outside waitFor must go through here, because the callbacks write the same fields from
    // another thread.
    template <typename Reader> auto read(Reader reader)
    {
        std::lock_guard lock(m_mutex);
        return reader();
    }

    QStringList analysed;
    std::vector<ThreatFound> asked;
    std::vector<std::pair<ThreatFound, std::optional<RemovalOutcome>>> handled;
    QStringList notices;
    bool watching = false;

private:
    // The lock is released before notify_all, so a woken waiter can take the mutex at once.
    template <typename Change> void add(Change change)
    {
        {
            std::lock_guard lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Makes parent folders first. An ASSERT failure here returns only from this helper; the test then
// fails but goes on running.
void writeFile(const QString& hostPath, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(hostPath).path());
    QFile file(hostPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << hostPath.toStdString();
    file.write(bytes);
}

class RealTimeProtectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefix.addStandardLayout();
        prefix.addFolder(QStringLiteral("C:\\users\\ann\\Temp"));
        paths = {program.mkdir(QStringLiteral("program")), program.mkdir(QStringLiteral("data"))};
        // A single definition line in "name,md5" form with a CRLF ending, for kMalware only.
        test::writeDefinitions(paths.programDir,
                               "Trojan.RealTime," + test::md5Hex(kMalware) + "\r\n");
        environment = prefix.open();
    }

    // Each call replaces any earlier protection. Roots are Windows paths; maxFolders caps how many
    // folders may be watched.
    void start(QStringList roots, int maxFolders = RealTimeProtection::kDefaultMaxFolders)
    {
        protection = std::make_unique<RealTimeProtection>(*environment, paths, std::move(roots),
                                                          recorder.events(), maxFolders);
    }

    // Applies the settings and waits until watching has begun or ended.
    void apply(const ProtectionSettings& s)
    {
        protection->apply(s);
        // Waits for the watchingChanged callback to report the requested state, so later writes
        // happen only after watching has begun or ended.
        ASSERT_TRUE(recorder.waitFor([&] { return recorder.watching == s.on; }));
    }

    ProtectionSettings settings(bool on = true, bool askFirst = false) const
    {
        ProtectionSettings s;
        s.on = on;
        s.askFirst = askFirst;
        return s;
    }

    // Writes a clean file and waits for it: everything written before it has
    // been dealt with by then.
    void writeMarker(const QString& windowsFolder)
    {
        // The counter is static, so marker names such as marker1.exe and marker2.exe never repeat
        // within the test process, and an old analysed entry cannot satisfy a new wait.
        static int count = 0;
        const QString path = windowsFolder + QStringLiteral("\\marker%1.exe").arg(++count);
        writeFile(environment->files().toHostPath(path), kClean);
        // analysed is searched without regard to letter case.
        ASSERT_TRUE(recorder.waitAnalysed(path)) << path.toStdString();
    }

    std::vector<QuarantineEntry> quarantined()
    {
        // A fresh store over the quarantine folder under programDir, read from disk on each call.
        return QuarantineStore(QuarantineStore::folderOf(paths.programDir), *environment).List();
    }

    test::FixturePrefix prefix;
    test::TempDir program;
    OwnPaths paths;
    std::unique_ptr<Environment> environment;
    Recorder recorder;
    // Members are destroyed in reverse order, so the protection stops while the recorder its
    // callbacks point to and the environment still exist.
    std::unique_ptr<RealTimeProtection> protection; // last: stopped first
};

TEST_F(RealTimeProtectionTest, ADetectedFileIsReportedQuarantinedAndACleanOneLeft)
{
    start({QStringLiteral("C:\\")});
    apply(settings());
    // Watching starts on its own thread: a marker tells when it is in place.
    writeMarker(QStringLiteral("C:\\users\\ann\\Temp"));

    const QString clean = QStringLiteral("C:\\users\\ann\\Temp\\setup.EXE");
    const QString evil = QStringLiteral("C:\\users\\ann\\Temp\\evil.dll");
    const QString notExecutable = QStringLiteral("C:\\users\\ann\\Temp\\evil.txt");
    // The .txt file holds the same bytes as the threat, yet it must never be analysed.
    writeFile(prefix.hostPath(notExecutable), kMalware);
    writeFile(prefix.hostPath(clean), kClean);
    writeFile(prefix.hostPath(evil), kMalware);

    ASSERT_TRUE(recorder.waitFor([&] { return !recorder.handled.empty(); }));
    recorder.read([&] {
        EXPECT_TRUE(recorder.analysed.contains(clean));
        EXPECT_TRUE(recorder.analysed.contains(evil));
        EXPECT_FALSE(recorder.analysed.contains(notExecutable));
        // askFirst is off, so nothing is offered to the user and the threat is handled straight
        // away.
        EXPECT_TRUE(recorder.asked.empty());
        const auto& [threat, outcome] = recorder.handled.front();
        EXPECT_EQ(threat.path, evil);
        EXPECT_EQ(threat.threatName, QStringLiteral("Trojan.RealTime"));
        EXPECT_EQ(threat.idCode, QStringLiteral("9-1"));
        EXPECT_TRUE(outcome && outcome->step == RemovalOutcome::Step::Quarantined);
        return 0;
    });
    // The detected file is gone from its folder while the other two remain, and its quarantine
    // entry keeps the original Windows path and the threat name.
    EXPECT_FALSE(QFileInfo::exists(prefix.hostPath(evil)));
    EXPECT_TRUE(QFileInfo::exists(prefix.hostPath(clean)));
    EXPECT_TRUE(QFileInfo::exists(prefix.hostPath(notExecutable)));
    const std::vector<QuarantineEntry> entries = quarantined();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().path, evil);
    EXPECT_EQ(entries.front().virusName, QStringLiteral("Trojan.RealTime"));
}

TEST_F(RealTimeProtectionTest, AFileMovedInIsCheckedAsOneWritten)
{
    start({QStringLiteral("C:\\")});
    apply(settings());
    writeMarker(QStringLiteral("C:\\users\\ann\\Temp"));

    // Written outside, then renamed into the watched tree: no close-after-write there.
    const QString outside = program.write(QStringLiteral("elsewhere/x.part"), kMalware);
    const QString evil = QStringLiteral("C:\\users\\ann\\Temp\\moved.exe");
    // A rename into the tree produces a move event, and the file must still be checked.
    ASSERT_TRUE(QFile::rename(outside, prefix.hostPath(evil)));

    ASSERT_TRUE(recorder.waitFor([&] { return !recorder.handled.empty(); }));
    EXPECT_FALSE(QFileInfo::exists(prefix.hostPath(evil)));
}

TEST_F(RealTimeProtectionTest, HighLevelAsksFirstAndDoesWhatTheUserAnswers)
{
    start({QStringLiteral("C:\\")});
    apply(settings(true, true));
    writeMarker(QStringLiteral("C:\\users\\ann\\Temp"));

    const QString kept = QStringLiteral("C:\\users\\ann\\Temp\\kept.exe");
    const QString removed = QStringLiteral("C:\\users\\ann\\Temp\\removed.exe");
    writeFile(prefix.hostPath(kept), kMalware);
    writeFile(prefix.hostPath(removed), kMalware);
    // Both threats are offered, and nothing is handled or removed before an answer arrives.
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.asked.size() == 2; }));
    EXPECT_TRUE(recorder.read([&] { return recorder.handled.empty(); }));
    EXPECT_TRUE(QFileInfo::exists(prefix.hostPath(removed))); // nothing before the answer

    const std::vector<ThreatFound> asked = recorder.read([&] { return recorder.asked; });
    for (const ThreatFound& threat : asked)
        protection->answer(threat, threat.path == removed);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.handled.size() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(prefix.hostPath(kept)));
    EXPECT_FALSE(QFileInfo::exists(prefix.hostPath(removed)));
    ASSERT_EQ(quarantined().size(), 1u);
    EXPECT_EQ(quarantined().front().path, removed);
}

TEST_F(RealTimeProtectionTest, AFileThatChangedBeforeTheAnswerIsCheckedAgainAndKeptWhenClean)
{
    start({QStringLiteral("C:\\")});
    apply(settings(true, true));
    const QString path = QStringLiteral("C:\\users\\ann\\Temp\\changing.exe");
    writeMarker(QStringLiteral("C:\\users\\ann\\Temp"));
    writeFile(prefix.hostPath(path), kMalware);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.asked.size() == 1; }));

    // The user's own program now has the name; the later answer must not take it.
    writeFile(prefix.hostPath(path), kClean + " of the user");
    // The answer is yes, yet the changed file must survive: its handled record carries no outcome.
    protection->answer(recorder.read([&] { return recorder.asked.front(); }), true);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.handled.size() == 1; }));
    EXPECT_FALSE(recorder.read([&] { return recorder.handled.front().second.has_value(); }));
    EXPECT_TRUE(QFileInfo::exists(prefix.hostPath(path)));
    EXPECT_TRUE(quarantined().empty());
}

TEST_F(RealTimeProtectionTest, SwitchedOffItWatchesNothing)
{
    start({QStringLiteral("C:\\")});
    apply(settings());
    writeMarker(QStringLiteral("C:\\users\\ann\\Temp"));

    // Off, a file is written, then on again; the marker afterwards shows any event still pending
    // would have arrived by then.
    apply(settings(false));
    const QString evil = QStringLiteral("C:\\users\\ann\\Temp\\while-off.exe");
    writeFile(prefix.hostPath(evil), kMalware);
    apply(settings(true));
    writeMarker(QStringLiteral("C:\\users\\ann\\Temp"));

    EXPECT_TRUE(QFileInfo::exists(prefix.hostPath(evil)));
    EXPECT_FALSE(recorder.read([&] { return recorder.analysed.contains(evil); }));
}

TEST_F(RealTimeProtectionTest, FoldersMadeAfterTheStartAreWatchedAndLinksAreNotFollowed)
{
    const QString outside = program.mkdir(QStringLiteral("outside"));
    // A symbolic link inside the watched Temp folder leads to a folder outside the prefix.
    ASSERT_TRUE(
        QFile::link(outside, prefix.hostPath(QStringLiteral("C:\\users\\ann\\Temp\\link"))));
    start({QStringLiteral("C:\\")});
    apply(settings());
    writeMarker(QStringLiteral("C:\\users\\ann\\Temp"));

    // Through the link: the folder behind it is no part of the watched tree.
    writeFile(outside + QStringLiteral("/behind-link.exe"), kMalware);
    // A new folder, a file written into it at once (maybe before its watch).
    const QString fresh = QStringLiteral("C:\\users\\ann\\Temp\\new\\deeper");
    QDir().mkpath(prefix.hostPath(fresh));
    // The file is written right after the folders are made, perhaps before any watch on them
    // exists, and it must still be found.
    writeFile(prefix.hostPath(fresh + QStringLiteral("\\fresh.exe")), kMalware);
    ASSERT_TRUE(recorder.waitFor([&] { return !recorder.handled.empty(); }));
    EXPECT_FALSE(QFileInfo::exists(prefix.hostPath(fresh + QStringLiteral("\\fresh.exe"))));

    // A marker in the new folder shows it is watched from then on; by then nothing behind the link
    // was analysed.
    writeMarker(fresh);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/behind-link.exe")));
    EXPECT_TRUE(recorder.read([&] {
        for (const QString& path : recorder.analysed) {
            if (path.contains(QLatin1String("behind-link"), Qt::CaseInsensitive))
                return false;
        }
        return true;
    }));
}

TEST_F(RealTimeProtectionTest, AWatchedFolderThatGoesAndComesBackIsWatchedAgain)
{
    // A download folder outside the prefix, reached as a Z: path.
    const QString downloadsHost = program.mkdir(QStringLiteral("home/Downloads"));
    const QString downloads = environment->files().toWindowsPath(downloadsHost);
    // An empty result would mean the host folder has no Windows path in this environment.
    ASSERT_FALSE(downloads.isEmpty());
    start({downloads});
    apply(settings());
    writeMarker(downloads);

    // The watched folder is deleted and made again with a subfolder; a threat written there must
    // still be handled.
    ASSERT_TRUE(QDir(downloadsHost).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(downloadsHost + QStringLiteral("/sub")));
    writeFile(downloadsHost + QStringLiteral("/sub/late.exe"), kMalware);
    ASSERT_TRUE(recorder.waitFor([&] { return !recorder.handled.empty(); }));
    EXPECT_FALSE(QFileInfo::exists(downloadsHost + QStringLiteral("/sub/late.exe")));
}

TEST_F(RealTimeProtectionTest, TheLimitOfWatchedFoldersIsReportedOnceAndWatchingGoesOn)
{
    for (const char* folder : {"C:\\a1", "C:\\a2", "C:\\a3", "C:\\a4"})
        prefix.addFolder(QString::fromLatin1(folder));
    start({QStringLiteral("C:\\a1"), QStringLiteral("C:\\a2"), QStringLiteral("C:\\a3"),
           QStringLiteral("C:\\a4")},
          2);
    apply(settings());
    writeMarker(QStringLiteral("C:\\a1"));
    ASSERT_TRUE(recorder.waitFor([&] { return !recorder.notices.isEmpty(); }));
    recorder.read([&] {
        // Exactly one notice, and it names the limit given to start.
        EXPECT_EQ(recorder.notices.size(), 1);
        EXPECT_TRUE(recorder.notices.front().contains(QLatin1String("at most 2 folders")))
            << recorder.notices.front().toStdString();
        return 0;
    });
}

TEST_F(RealTimeProtectionTest, WithoutDefinitionsItSaysSoAndChecksOnceTheyArrive)
{
    // With the definitions file removed before the start, the protection can only report that it
    // is missing.
    QFile::remove(paths.inProgramDir(QStringLiteral("Core.def")));
    start({QStringLiteral("C:\\")});
    apply(settings());
    writeFile(prefix.hostPath(QStringLiteral("C:\\users\\ann\\Temp\\first.exe")), kMalware);
    ASSERT_TRUE(recorder.waitFor([&] { return !recorder.notices.isEmpty(); }));
    EXPECT_TRUE(recorder.read([&] { return recorder.notices.front().contains("Core.def"); }));

    // New definitions are picked up without restarting the protection.
    test::writeDefinitions(paths.programDir, "Trojan.RealTime," + test::md5Hex(kMalware) + "\r\n");
    writeFile(prefix.hostPath(QStringLiteral("C:\\users\\ann\\Temp\\second.exe")), kMalware);
    ASSERT_TRUE(recorder.waitFor([&] { return !recorder.handled.empty(); }));
}

// A drive's own folder has nothing above it in the environment to watch for
// its return (a stick pulled and put back): it is looked for until it is back.
TEST_F(RealTimeProtectionTest, ADriveWhoseFolderGoesAndComesBackIsWatchedAgain)
{
    const QString stickHost = program.mkdir(QStringLiteral("media/stick"));
    prefix.addDrive(u'e', stickHost);
    // The environment is reopened so that it knows drive E:. Nothing holds the old one yet,
    // because start has not been called.
    environment = prefix.open();
    start({QStringLiteral("E:\\")});
    apply(settings());
    // writeMarker adds "\markerN.exe", so the file lands at the root of the drive.
    writeMarker(QStringLiteral("E:"));

    ASSERT_TRUE(QDir(stickHost).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(stickHost));
    writeFile(stickHost + QStringLiteral("/late.exe"), kMalware);
    ASSERT_TRUE(recorder.waitFor([&] { return !recorder.handled.empty(); }));
    EXPECT_FALSE(QFileInfo::exists(stickHost + QStringLiteral("/late.exe")));
    writeMarker(QStringLiteral("E:")); // and it is watched again, not just looked at once
}

TEST_F(RealTimeProtectionTest, DefaultRootsAreTheDrivesButZ)
{
    prefix.addDrive(u'd', program.mkdir(QStringLiteral("cdrom")));
    const QStringList roots = RealTimeProtection::defaultRoots(*prefix.open());
    EXPECT_TRUE(roots.contains(QStringLiteral("C:\\")));
    EXPECT_TRUE(roots.contains(QStringLiteral("D:\\")));
    // Z: is the whole host; only the download folder is watched there.
    EXPECT_FALSE(roots.contains(QStringLiteral("Z:\\"), Qt::CaseInsensitive));
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    for (const QString& root : roots) {
        // Any Z: root must map to the host's download folder, not to the whole host.
        if (root.startsWith(u'Z')) {
            EXPECT_EQ(prefix.open()->files().toHostPath(root), downloads) << root.toStdString();
        }
    }
}

} // namespace
