// The tray program's menu and notices, in process: what reaches the main
// program through the shared block, and what the tray does with its notices.
#include "app/TDataState.h"
#include "app/TrayLink.h"
#include "platform/Environment.h"
#include "platform/SingleInstance.h"
#include "support/DefinitionFixture.h"
#include "support/FixturePrefix.h"
#include "support/TempDir.h"
#include "support/UniqueSharedObject.h"
#include "tray/TTrayForm.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace veridon;

namespace {

// Builds a tray form over a fixture prefix, its own program and data folders, and a shared state
// object unique to this test. The test reads the same object through `state`.
class TrayFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Instances are looked for in a runtime folder of this test alone.
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        prefix.addStandardLayout();
        environment = prefix.open();
        paths = {dir.mkdir(QStringLiteral("program")), dir.mkdir(QStringLiteral("data"))};
        // FileProtectOn=0 starts the form with real-time protection off.
        dir.write(QStringLiteral("data/config.ini"), "[Setting]\r\nFileProtectOn=0\r\n");
        // Built last, once the environment, folders and config it reads all exist.
        form = std::make_unique<tray::TTrayForm>(*environment, paths, object.name());
    }
    void TearDown() override
    {
        // The form goes before XDG_RUNTIME_DIR is restored, so it is torn down under the runtime
        // folder it was built in.
        form.reset();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    QAction* action(const char* name) const
    {
        return form->menu()->findChild<QAction*>(QLatin1String(name));
    }
    QString toMain() const
    {
        // "(none)" tells a value never written apart from an empty command.
        return state.GetString(TrayNames::kTrayToMain, QStringLiteral("(none)"));
    }

    test::TempDir runtime;
    QByteArray savedRuntime;
    test::FixturePrefix prefix;
    std::unique_ptr<Environment> environment;
    test::TempDir dir;
    OwnPaths paths;
    test::UniqueSharedObject object;
    // Declared after `object`, so it opens the shared object whose name that member holds.
    TDataState state{object.name()};
    // Declared last, so it is destroyed before the state and the shared object it uses.
    std::unique_ptr<tray::TTrayForm> form;
};

TEST_F(TrayFormTest, MenuItemsSendTheirCommandsToARunningMainProgram)
{
    const auto main = createSingleInstance(QStringLiteral("Teliq Veridon"));
    // Claiming the main program's instance first makes the tray find a running main program, so
    // commands go straight to the shared block.
    ASSERT_EQ(main->claim(), SingleInstance::Claim::First);
    const std::pair<const char*, QString> items[] = {
        {"MenuItem_Tray_ShowMain", QStringLiteral("show_main_window")},
        {"MenuItem_Tray_Scan", QStringLiteral("scan_computer")},
        {"MenuItem_Tray_Setting", QStringLiteral("show_setting")},
        {"MenuItem_Tray_Proxy", QStringLiteral("proxy_setting")},
    };
    for (const auto& [name, command] : items) {
        ASSERT_NE(action(name), nullptr) << name;
        action(name)->trigger();
        // Each item overwrites the last command, so every check sees only its own item's command.
        EXPECT_EQ(toMain(), command) << name;
    }
}

TEST_F(TrayFormTest, ExitTellsTheMainProgramAndEndsTheTray)
{
    QSignalSpy exit(form.get(), &tray::TTrayForm::exitRequested);
    action("MenuItem_Tray_Exit")->trigger();
    EXPECT_EQ(toMain(), QStringLiteral("tray_exit"));
    // The signal fires exactly once, after the notice to the main program is written.
    EXPECT_EQ(exit.count(), 1);
}

TEST_F(TrayFormTest, ACommandForAMainProgramNotRunningWaitsForItsStart)
{
    // No main program: the tray starts it (here there is none to start) and
    // keeps the command until the window reports "main_run".
    action("MenuItem_Tray_Scan")->trigger();
    // Right after the trigger the command has not been written, because no main program is
    // running.
    EXPECT_NE(toMain(), QStringLiteral("scan_computer"));
    state.SetString(TrayNames::kMainToTray, QStringLiteral("main_run"));
    // Polls for up to 30 seconds, since the tray reacts to the notice asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(toMain(), QStringLiteral("scan_computer"), 30000);
}

TEST_F(TrayFormTest, TheIconFollowsScansAndStopsAtTheMainProgramsExit)
{
    const std::pair<QString, bool> steps[] = {
        {QStringLiteral("begin_scan"), true}, {QStringLiteral("end_scan"), false},
        {QStringLiteral("begin_scan"), true}, {QStringLiteral("main_exit"), false},
        {QStringLiteral("main_run"), false},
    };
    for (const auto& [notice, scanning] : steps) {
        state.SetString(TrayNames::kMainToTray, notice);
        QTRY_COMPARE_WITH_TIMEOUT(form->showsScan(), scanning, 30000);
    }
}

} // namespace
