/*
 * Tests the browser-helper-object scan area against a fixture prefix and definition tables. Each
 * test fills in registry keys, files, and the BHO.db core and addition tables. run() opens the
 * prefix, runs scanBrowserObjects through an AreaHarness session, and copies out the
 * scanned-object count and progress positions before returning the reported rows. Rows are
 * compared as "id type object" strings.
 */
#include "engine/areas/BrowserObjects.h"

#include "support/AreaHarness.h"
#include "support/FixturePrefix.h"

#include <gtest/gtest.h>

using namespace veridon;

namespace {

// Ends in a backslash so that the expected rows can append the subkey name.
const QString kBhoKey = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper "
    "Objects\\");

struct BrowserObjectsArea : ::testing::Test
{
    test::FixturePrefix prefix;
    test::DefinitionTables tables;
    std::int64_t objectsScanned = 0;
    std::vector<int> positions;

    // The harness lives only inside this call, so its count and positions are copied into the
    // fixture fields for the test to check.
    QStringList run()
    {
        auto environment = prefix.open();
        test::AreaHarness harness(*environment, tables);
        scanBrowserObjects(harness.session());
        objectsScanned = harness.session().objectsScanned();
        positions = harness.host.positions;
        return harness.rows();
    }
};

TEST_F(BrowserObjectsArea, ReportsClassKeyRegistrationKeyAndProgramFile)
{
    // Only the first helper's file path exists in the prefix.
    prefix.addFile(QStringLiteral("C:\\windows\\system32\\evilbar.dll"), "MZ");
    prefix.addRegistryText(QStringLiteral(R"(
[HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\{B1}]
[HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\{B2}]
[HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\{B3}]
[HKCR\CLSID\{B1}]
@="  Evil Bar  "
[HKCR\CLSID\{B1}\InprocServer32]
@="C:\\windows\\system32\\evilbar.dll "
[HKCR\CLSID\{B2}]
@="Clean Helper"
[HKCR\CLSID\{B3}]
@="Env Helper"
[HKCR\CLSID\{B3}\InprocServer32]
@=str(2):"%SystemRoot%\\system32\\evilbar.dll"
)"));
    // Table lines are a threat name, a comma, then a display name. " Evil Bar " matches the
    // registry's "  Evil Bar  " after both are trimmed, while "evil bar" differs in case and
    // matches nothing. The addition's line gets the id 1-3, following the two core lines.
    tables.setCore(QStringLiteral("BHO.db"), {QStringLiteral("Adware.Bar, Evil Bar "),
                                              QStringLiteral("Wrong.Case,evil bar")});
    tables.setAddition(QStringLiteral("BHO.db"), {QStringLiteral("Adware.Env,Env Helper")});

    // B1 reports its class key, its registration key and its DLL with the trailing space trimmed.
    // B2 has no table line and is not reported.
    EXPECT_EQ(run(), QStringList({
                         "1-1 Registry Key HKEY_CLASSES_ROOT\\CLSID\\{B1}",
                         "1-1 Registry Key " + kBhoKey + "{B1}",
                         "1-1 File C:\\windows\\system32\\evilbar.dll",
                         // An unexpanded environment reference names no file.
                         "1-3 Registry Key HKEY_CLASSES_ROOT\\CLSID\\{B3}",
                         "1-3 Registry Key " + kBhoKey + "{B3}",
                     }));
    // All three registered helpers are counted as scanned, whether or not they matched.
    EXPECT_EQ(objectsScanned, 3);
}

TEST_F(BrowserObjectsArea, HelperWithoutDisplayNameIsNotListedAndDoesNotMoveTheBar)
{
    // N1 has no default value, N2's default is a dword, and NotAClass is not a braced class id.
    prefix.addRegistryText(QStringLiteral(R"(
[HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\{N1}]
[HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\{N2}]
[HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\NotAClass]
[HKCR\CLSID\{N1}]
"Other"="Nameless"
[HKCR\CLSID\{N2}]
@=dword:00000001
)"));
    // A line naming the text of a non-default value must not match.
    tables.setCore(QStringLiteral("BHO.db"), {QStringLiteral("T,Nameless"), QStringLiteral("T,1")});
    // Nothing is reported, yet all three subkeys are counted, including NotAClass.
    EXPECT_TRUE(run().isEmpty());
    EXPECT_EQ(objectsScanned, 3);
    // Only the subkey that is no class moved the bar (one step of three).
    EXPECT_EQ(positions, (std::vector<int>{2, 2 + 2 * 1 / 2}));
}

TEST_F(BrowserObjectsArea, NoRegisteredHelpersReportsNothing)
{
    // With no helpers registered, nothing is counted, and the bar stays at its starting position
    // 2.
    tables.setCore(QStringLiteral("BHO.db"), {QStringLiteral("T,Anything")});
    EXPECT_TRUE(run().isEmpty());
    EXPECT_EQ(objectsScanned, 0);
    EXPECT_EQ(positions, std::vector<int>{2});
}

TEST_F(BrowserObjectsArea, TwoLinesWithTheSameNameKeepTheFirstRows)
{
    prefix.addRegistryText(QStringLiteral(R"(
[HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\{D1}]
[HKCR\CLSID\{D1}]
@="Dup"
)"));
    // Two lines share one display name: the rows carry the first line's id, 1-1, and the second
    // line adds no rows.
    tables.setCore(QStringLiteral("BHO.db"),
                   {QStringLiteral("First,Dup"), QStringLiteral("Second,Dup")});
    EXPECT_EQ(run(), QStringList({"1-1 Registry Key HKEY_CLASSES_ROOT\\CLSID\\{D1}",
                                  "1-1 Registry Key " + kBhoKey + "{D1}"}));
}

} // namespace
