// The window and the block it shares with the tray program, the updater and
// the context-menu entry: start-up notices, the four watches, the exit.
#include "ui/SharedStateLink.h"

#include "MessageBoxAnswer.h"
#include "TrayNotices.h"
#include "app/TDataState.h"
#include "platform/SingleInstance.h"
#include "support/FixturePrefix.h"
#include "support/ShellLinkWriter.h"
#include "support/UniqueSharedObject.h"
#include "ui/CompanionPrograms.h"
#include "ui/ScanPage.h"
#include "ui/TISMainForm.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using namespace veridon::test;
using namespace veridon::ui;

namespace {

// Keys of the shared block: the window writes its notices for the tray program under kToTray and
// reads the tray's commands from kFromTray; the tests act as the other side through m_other.
const QString kToTray = QStringLiteral("maintotray_inform");
const QString kFromTray = QStringLiteral("traytomain_inform");

class SharedStateLinkTest : public ::testing::Test
{
protected:
    // XDG_RUNTIME_DIR is pointed at a fresh directory made owner-only (0700), as the XDG runtime
    // directory must be, so the shared block and locks stay inside this test. The prefix gets an
    // executable and a desktop shell link that targets it, which the context-menu cases resolve.
    void SetUp() override
    {
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_prefix.addFile(QStringLiteral("C:\\demo\\tool.exe"), "MZ");
        m_prefix.addFile(QStringLiteral("C:\\users\\ann\\Desktop\\Tool.lnk"),
                         shellLinkBytes({QStringLiteral("C:\\demo\\tool.exe"), {}, true}));
        m_environment = m_prefix.open();
    }

    // Builds the link under test over the form, the prefix environment and this test's own block.
    // Tests write any leftover values before calling it so that the link's start-up sees them.
    void link()
    {
        m_link = std::make_unique<SharedStateLink>(m_form, *m_environment, m_block.name());
    }

    // What the tray program, the updater or the context-menu entry write.
    void write(const QString& name, const StateValue& value)
    {
        // A fatal assertion inside a void helper returns only from the helper, so a failed write
        // is reported but the test body goes on.
        ASSERT_TRUE(m_other.write(name, value));
    }
    // The default "absent" lets a comparison tell a key that was never written from one holding
    // other text.
    QString text(const QString& name) { return m_other.GetString(name, QStringLiteral("absent")); }
    bool flag(const QString& name) { return m_other.GetBool(name, false); }

    // Declaration order matters: m_block comes before m_other because m_other is built from its
    // name, and m_link is last, so it is destroyed first, while the form and environment it refers
    // to still exist.
    TempDir m_runtime;
    FixturePrefix m_prefix;
    std::unique_ptr<Environment> m_environment;
    UniqueSharedObject m_block;
    TDataState m_other{m_block.name()};
    TISMainForm m_form;
    std::unique_ptr<SharedStateLink> m_link;
};

// A tray_exit left in the block before start must not end the new window. Start-up overwrites it
// with a clearing text, announces main_run to the tray and sets orvel_running.
TEST_F(SharedStateLinkTest, StartTellsTheTrayAndClearsALeftOverTrayExit)
{
    write(kFromTray, QStringLiteral("tray_exit"));
    QSignalSpy exits(&m_form, &TISMainForm::exitRequested);
    link();
    EXPECT_EQ(text(kFromTray), "Nothing but clear the data");
    EXPECT_EQ(text(kToTray), "main_run");
    EXPECT_TRUE(flag(QStringLiteral("orvel_running")));
    QTest::qWait(50); // ten rounds of the watcher
    EXPECT_EQ(exits.count(), 0);

    // However the program ends, the others learn it no longer runs.
    m_link.reset();
    EXPECT_FALSE(flag(QStringLiteral("orvel_running")));
}

// The link picks up commands by watching the block, so every effect is awaited with a QTRY macro.
// These macros process events and retry until the condition holds or 5000 ms pass.
TEST_F(SharedStateLinkTest, TextCommandsOfTheTrayReachTheWindow)
{
    link();
    m_form.hide();
    write(kFromTray, QStringLiteral("show_main_window"));
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isVisible(), 5000);

    write(kFromTray, QStringLiteral("scan_computer"));
    QTRY_COMPARE_WITH_TIMEOUT(m_form.currentPage(), int(TISMainForm::kScanPage), 5000);
    // scan_computer both switches to the scan page and opens its method sub-page.
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kMethod);

    QSignalSpy reloads(&m_form, &TISMainForm::settingsReloadRequested);
    write(kFromTray, QStringLiteral("setting_changed"));
    QTRY_COMPARE_WITH_TIMEOUT(reloads.count(), 1, 5000);
    // The updater's end reloads the settings as well.
    write(QStringLiteral("updater_finish"), true);
    // updater_finish is a boolean key of its own, not a kFromTray text, yet it raises a second
    // reload just as setting_changed did.
    QTRY_COMPARE_WITH_TIMEOUT(reloads.count(), 2, 5000);
}

// A path written under protect_lastscanned is copied unchanged into the Protect page's last-file
// label.
TEST_F(SharedStateLinkTest, TheLastFileOfRealTimeProtectionShowsOnTheProtectPage)
{
    link();
    // The label is looked up by object name, and the ASSERT ends the test if the form has no such
    // child.
    auto* label = m_form.findChild<QLabel*>(QStringLiteral("Label_Protect_LastFileScanned"));
    ASSERT_NE(label, nullptr);
    write(QStringLiteral("protect_lastscanned"), QStringLiteral("C:\\windows\\notepad.exe"));
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("C:\\windows\\notepad.exe"), 5000);
}

TEST_F(SharedStateLinkTest, AContextMenuRequestScansItsTargetAndBringsTheWindowUp)
{
    link();
    QSignalSpy requests(&m_form, &TISMainForm::scanRequested);
    struct Case
    {
        QString requested;
        QString scanned;
    };
    // The three requests cover three cases: a shell link is replaced by its target, a folder is
    // passed on as it is, and a host path inside the prefix is mapped back to its Windows form.
    const Case cases[] = {
        {QStringLiteral("C:\\users\\ann\\Desktop\\Tool.lnk"), QStringLiteral("C:\\demo\\tool.exe")},
        {QStringLiteral("C:\\demo"), QStringLiteral("C:\\demo")},
        {m_prefix.hostPath(QStringLiteral("C:\\demo\\tool.exe")),
         QStringLiteral("C:\\demo\\tool.exe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested.toStdString());
        m_form.hide();
        write(QStringLiteral("orvelext_filename"), c.requested);
        // Each round expects exactly one request because takeFirst below empties the spy; without
        // it the second round would see a count of 2 and time out.
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, 5000);
        const QList<QVariant> request = requests.takeFirst();
        // Every case expects the same first argument, 3. The second argument must be the path
        // after the shell link or host path has been resolved.
        EXPECT_EQ(request.at(0).toInt(), 3);
        EXPECT_EQ(request.at(1).toString(), c.scanned);
        QTRY_VERIFY_WITH_TIMEOUT(m_form.isVisible(), 5000);
    }
}

// While a scan thread exists, a context-menu request only raises a message box and brings the
// window up. MessageBoxAnswer closes that box with OK, so the test checks its text and title, and
// no scan request is emitted.
TEST_F(SharedStateLinkTest, AContextMenuRequestDuringAScanIsRefusedWithAMessage)
{
    link();
    QSignalSpy requests(&m_form, &TISMainForm::scanRequested);
    m_form.setScanThreadExists(true);
    m_form.hide();
    MessageBoxAnswer ok(QMessageBox::Ok);
    write(QStringLiteral("orvelext_filename"), QStringLiteral("C:\\users\\ann\\Desktop\\Tool.lnk"));
    QTRY_VERIFY_WITH_TIMEOUT(ok.asked(), 5000);
    EXPECT_EQ(ok.text(), "Please scan by right click after current scan finished!");
    EXPECT_EQ(ok.title(), "Teliq Veridon");
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isVisible(), 5000);
    EXPECT_EQ(requests.count(), 0);
}

// Both exit commands emit exitRequested carrying the command text, and they clear the running and
// scanning flags. The tray is always told end_scan, and main_exit is echoed back to it as well.
TEST_F(SharedStateLinkTest, MainExitAndTrayExitFromTheTrayEndTheProgram)
{
    struct Case
    {
        QString command;
        QStringList notices;
    };
    const Case cases[] = {
        {QStringLiteral("main_exit"), {QStringLiteral("end_scan"), QStringLiteral("main_exit")}},
        {QStringLiteral("tray_exit"), {QStringLiteral("end_scan")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        // Each round links afresh and resets the link at its end. Setting orvel_scanning true
        // beforehand makes its clearing visible.
        link();
        write(QStringLiteral("orvel_scanning"), true);
        QSignalSpy exits(&m_form, &TISMainForm::exitRequested);
        // TrayNotices is created after link(), and the expected lists leave out the start-up
        // main_run, so only notices sent from here on are compared.
        TrayNotices tray(m_block.name());
        write(kFromTray, c.command);
        QTRY_COMPARE_WITH_TIMEOUT(exits.count(), 1, 5000);
        EXPECT_EQ(exits.at(0).at(0).toString(), c.command);
        EXPECT_FALSE(flag(QStringLiteral("orvel_running")));
        EXPECT_FALSE(flag(QStringLiteral("orvel_scanning")));
        QTRY_COMPARE_WITH_TIMEOUT(tray.seen(), c.notices, 5000);
        m_link.reset();
    }
}

// The script in the temporary folder takes the tray program's name and writes the arguments it was
// started with into the file "started", so the test can see whether it was started and how.
TEST_F(SharedStateLinkTest, TheTrayProgramIsStartedOnlyWhenItDoesNotRun)
{
    TempDir program;
    const QString started = program.file(QStringLiteral("started"));
    // A stand-in for the tray program: it notes its arguments.
    const QString tray =
        program.write(QStringLiteral("ORVELtray"),
                      QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(started).toUtf8());
    // The file must be executable, or the link's attempt to start it fails and "started" never
    // appears.
    ASSERT_EQ(::chmod(QFile::encodeName(tray).constData(), 0700), 0);
    const CompanionPrograms companions(program.path(), m_prefix.path());

    link();
    m_link->ensureTrayProgramRuns(companions);
    // The start is asynchronous, so the test waits for the file rather than checking at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 5000);
    EXPECT_EQ(readAll(started), "RunByMainForm\n");
    EXPECT_EQ(text(kToTray), "main_run");

    // A tray program holds its lock: it is told, not started again.
    QFile::remove(started);
    // Holding the single-instance lock under the tray's name makes the tray look as if it runs.
    // The link then writes setting_changed to it instead of starting a second copy.
    const auto running = createSingleInstance(QStringLiteral("ORVELtray"));
    ASSERT_EQ(running->claim(), SingleInstance::Claim::First);
    m_link->ensureTrayProgramRuns(companions);
    EXPECT_EQ(text(kToTray), "setting_changed");
    // The 300 ms pause gives any wrongful start time to create the file before its absence is
    // checked.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(started));
}

} // namespace
