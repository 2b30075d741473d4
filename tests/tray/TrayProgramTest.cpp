// ORVELtray as a process of its own: found by its lock, one at a time,
// following "setting_changed" into real-time protection, ended by the session.
#include "app/SecurityStatus.h"
#include "app/TDataState.h"
#include "app/TrayLink.h"
#include "platform/Environment.h"
#include "platform/SingleInstance.h"
#include "platform/posix/XdgAutostart.h"
#include "store/QuarantineStore.h"
#include "support/DefinitionFixture.h"
#include "support/FixturePrefix.h"
#include "support/TempDir.h"
#include "support/UniqueSharedObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace veridon;

namespace {

const QByteArray kMalware = "MZ generated threat for the tray program";
constexpr int kPatienceMs = 30000;

void writeFile(const QString& hostPath, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(hostPath).path());
    QFile file(hostPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Waits, checking now and then, until `done` holds; false after the patience.
template <typename Done> bool eventually(Done done, int patienceMs = kPatienceMs)
{
    for (int waited = 0; waited < patienceMs; waited += 50) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return done();
}

class TrayProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        prefix.addStandardLayout();
        prefix.addFolder(QStringLiteral("C:\\users\\ann\\Temp"));
        program = dir.mkdir(QStringLiteral("program"));
        data = dir.mkdir(QStringLiteral("data"));
        test::writeDefinitions(program, "Trojan.Tray," + test::md5Hex(kMalware) + "\r\n");
        writeConfig(false);
        // The test is the main program here: it watches what the tray analyses.
        state.Watch(StateType::String, TrayNames::kLastScanned, [this](const StateValue& value) {
            {
                const std::lock_guard lock(mutex);
                analysed.append(std::get<QString>(value));
            }
        });
    }
    void TearDown() override
    {
        for (QProcess* tray : {&first, &second}) {
            if (tray->state() != QProcess::NotRunning) {
                tray->kill();
                tray->waitForFinished();
            }
        }
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    void writeConfig(bool protectOn)
    {
        writeFile(data + QStringLiteral("/config.ini"),
                  QByteArray("[Setting]\r\nFileProtectOn=") + (protectOn ? "1" : "0") +
                      "\r\n[setting]\r\nProtectLevel=Low\r\n[Scan]\r\nQuarantineRemove=1\r\n");
    }

    void start(QProcess& tray)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // A home of its own: the download folder watched is not the user's.
        environment.insert(QStringLiteral("HOME"), dir.mkdir(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.mkdir(QStringLiteral("config")));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        tray.setProcessEnvironment(environment);
        tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tray.start(QStringLiteral(VERIDON_TRAY_EXE),
                   {QStringLiteral("RunByMainForm"), QStringLiteral("--prefix"), prefix.path(),
                    QStringLiteral("--program-dir"), program, QStringLiteral("--data-dir"), data,
                    QStringLiteral("--state-object"), object.name()});
        ASSERT_TRUE(tray.waitForStarted());
    }

    bool wasAnalysed(const QString& path)
    {
        const std::lock_guard lock(mutex);
        return analysed.contains(path, Qt::CaseInsensitive);
    }

    test::TempDir runtime;
    QByteArray savedRuntime;
    test::FixturePrefix prefix;
    test::TempDir dir;
    QString program;
    QString data;
    test::UniqueSharedObject object;
    std::mutex mutex;
    QStringList analysed;
    TDataState state{object.name()}; // after what its watch touches: it stops first
    QProcess first;
    QProcess second;
};

TEST_F(TrayProgramTest, FoundByItsLockAloneAndEndedByTheSession)
{
    start(first);
    ASSERT_TRUE(eventually([] { return instanceRuns(TrayNames::kProgram); }));

    // A second start leaves at once; the first keeps running.
    start(second);
    ASSERT_TRUE(second.waitForFinished(kPatienceMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(kPatienceMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(instanceRuns(TrayNames::kProgram));
}

TEST_F(TrayProgramTest, SettingChangedTurnsProtectionOnWhichQuarantinesWhatItDetects)
{
    start(first);
    ASSERT_TRUE(eventually([] { return instanceRuns(TrayNames::kProgram); }));

    // Protection is off: a threat written now is not looked at, then or later.
    const QString before = QStringLiteral("C:\\users\\ann\\Temp\\before.exe");
    writeFile(prefix.hostPath(before), kMalware);

    writeConfig(true);
    state.SetString(TrayNames::kMainToTray, TrayNames::kSettingChanged);
    // Watching begins a moment later: clean files until one is analysed.
    int marker = 0;
    ASSERT_TRUE(eventually([&] {
        const QString path = QStringLiteral("C:\\users\\ann\\Temp\\marker%1.exe").arg(++marker);
        writeFile(prefix.hostPath(path), "MZ clean");
        return eventually([&] { return wasAnalysed(path); }, 500);
    }));

    const QString evil = QStringLiteral("C:\\users\\ann\\Temp\\evil.exe");
    writeFile(prefix.hostPath(evil), kMalware);
    ASSERT_TRUE(eventually([&] { return wasAnalysed(evil); }));
    ASSERT_TRUE(eventually([&] { return !QFileInfo::exists(prefix.hostPath(evil)); }));
    const auto environment = prefix.open();
    const std::vector<QuarantineEntry> entries =
        QuarantineStore(QuarantineStore::folderOf(program), *environment).List();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().path, evil);
    EXPECT_EQ(entries.front().virusName, QStringLiteral("Trojan.Tray"));

    EXPECT_TRUE(QFileInfo::exists(prefix.hostPath(before)));
    EXPECT_FALSE(wasAnalysed(before));
}

} // namespace

namespace {

TEST(TrayAutostart, TheEntryStartsTheBuiltTrayProgram)
{
    // The status refresh writes this entry while AutoRun is on; the desktop
    // runs its Exec line at log-in, which must start this very program.
    test::TempDir dir;
    XdgAutostart autostart(dir.file(QStringLiteral("autostart")));
    const QString programDir = QFileInfo(QStringLiteral(VERIDON_TRAY_EXE)).path();
    autostart.setProgram(kAutostartName, trayProgramPath(programDir));

    QFile entry(autostart.entryPath(kAutostartName));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QString exec;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
    ASSERT_FALSE(exec.isEmpty());
    // Run as the desktop would, with an option the tray refuses: it answers
    // with its usage instead of staying.
    QProcess run;
    run.start(QStringLiteral("sh"), {QStringLiteral("-c"), exec + QStringLiteral(" --no-such")});
    ASSERT_TRUE(run.waitForFinished(kPatienceMs));
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_TRUE(run.readAllStandardError().startsWith("usage: ORVELtray"));
}

} // namespace
