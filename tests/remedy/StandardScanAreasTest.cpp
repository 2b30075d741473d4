/*
 * Runs TSdScanThread with the areas from standardScanAreas over one fixture prefix: first a scan
 * with all area flags on, then a removal run. Each definition table is set up to produce exactly
 * one finding in its area, and the rows are compared in full and in order.
 */
#include "remedy/StandardScanAreas.h"

#include "support/AreaHarness.h"
#include "support/FixturePrefix.h"

#include <gtest/gtest.h>

using namespace veridon;

namespace {

// A whole scan thread over a prefix with one registry-side object per area:
// the rows come in the run order of the areas, each from its own table.
TEST(StandardScanAreas, RunsEveryAreaInOrderOverOnePrefix)
{
    test::FixturePrefix prefix;
    prefix.addStandardLayout();
    prefix.addRegistryText(QStringLiteral(R"(
[HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\{B1}]
[HKCR\CLSID\{B1}]
@="Evil Bar"
[HKCU\Software\Microsoft\Internet Explorer\Main]
"Start Page"="http://evil.example/"
[HKLM\Software\Classes\CLSID\{G1}]
[HKLM\Software\EvilCorp]
)"));
    test::DefinitionTables tables;
    // The BHO line matches the CLSID's default value "Evil Bar", and both the CLSID key and the
    // BHO key are reported as 1-1. The row spells SOFTWARE in upper case, not as the fixture
    // stored it.
    tables.setCore(QStringLiteral("BHO.db"), {QStringLiteral("Adware.Bar,Evil Bar")});
    // The two Replace.db lines differ only in the trailing ",XP" field. With "Windows Vista" as
    // the system name, only the second line reports a row ("6-2").
    tables.setCore(QStringLiteral("Replace.db"),
                   {QStringLiteral("Hijack.Page,HKCU\\Software\\Microsoft\\Internet Explorer\\Main|"
                                   "Start Page=*evil*,about:blank,XP"),
                    QStringLiteral("Hijack.Page,HKCU\\Software\\Microsoft\\Internet Explorer\\Main|"
                                   "Start Page=*evil*,about:blank")});
    // HotKey.db holds a bare key path, and the Guid.db GUID {G1} is reported as a subkey of it
    // ("5-1").
    tables.setCore(QStringLiteral("HotKey.db"), {QStringLiteral("HKLM\\Software\\Classes\\CLSID")});
    tables.setCore(QStringLiteral("Guid.db"), {QStringLiteral("Spy.Guid,{G1}")});
    // The second Extra.db line is a file trace. %WINDIR% expands to the prefix's Windows folder,
    // giving the "4-2 File" row in the same area.
    tables.setCore(QStringLiteral("Extra.db"),
                   {QStringLiteral("Spy.Trace,HKLM\\Software\\EvilCorp"),
                    QStringLiteral("Spy.File, %WINDIR%\\evil.txt")});
    prefix.addFile(QStringLiteral("C:\\windows\\evil.txt"), "planted");

    auto environment = prefix.open();
    const QString windowsFolder = environment->shellFolders().windowsFolder();
    test::RecordingScanHost host;
    bool removed = false;
    TSdScanThread::Parameters parameters;
    // All nine area flags are set.
    parameters.areasText = QStringLiteral("111111111");
    TSdScanThread thread(
        host, *environment, parameters,
        standardScanAreas(QStringLiteral("Windows Vista"), [&] { removed = true; }),
        tables.reader(), [](const QStringList& lines) { return lines; }, nullptr);
    thread.run();
    EXPECT_TRUE(thread.failure().isEmpty()) << thread.failure().toStdString();
    EXPECT_EQ(host.rowTexts(),
              QStringList({
                  "1-1 Registry Key HKEY_CLASSES_ROOT\\CLSID\\{B1}",
                  "1-1 Registry Key HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows"
                  "\\CurrentVersion\\Explorer\\Browser Helper Objects\\{B1}",
                  "6-2 Registry Data HKEY_CURRENT_USER\\Software\\Microsoft\\Internet "
                  "Explorer\\Main Value=Start Page",
                  "5-1 Registry Key HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{G1}",
                  "4-1 Registry Key HKEY_LOCAL_MACHINE\\Software\\EvilCorp",
                  "4-2 File " + windowsFolder + "\\evil.txt",
              }));
    // A scan never calls the removal routine.
    EXPECT_FALSE(removed);

    // Removal runs the routine it was given, and nothing else.
    parameters.runMode = RunMode::Removal;
    test::RecordingScanHost removalHost;
    TSdScanThread removal(
        removalHost, *environment, parameters,
        standardScanAreas(QString(), [&] { removed = true; }), tables.reader(),
        [](const QStringList& lines) { return lines; }, nullptr);
    removal.run();
    EXPECT_TRUE(removed);
    // The removal run sends the host no commands.
    EXPECT_TRUE(removalHost.commands.empty());
}

} // namespace
