/*
 * Tests scanWindowsRegistry against registry text loaded into a fixture prefix and definition
 * tables that hold key lists (HotKey.db, HotVal.db) and identifier lines (Guid.db). Each test
 * fills the prefix and the tables, then run() opens an environment, drives one scan through an
 * AreaHarness session and returns the report rows. The expectations cover identifiers matched as
 * subkeys or as value names, threat names kept as written, root abbreviations that are unknown,
 * and where progress ends.
 */
#include "remedy/WindowsRegistry.h"

#include "support/AreaHarness.h"
#include "support/FixturePrefix.h"

#include <gtest/gtest.h>

using namespace veridon;

namespace {

// The prefix and tables must be filled before run(), because run() opens the environment from the
// prefix only when it is called.
struct WindowsRegistryArea : ::testing::Test
{
    test::FixturePrefix prefix;
    test::DefinitionTables tables;

    // Each call builds a fresh environment and harness, so a second call sees the tables as they
    // stand then; objectsScanned and positions are overwritten each time.
    QStringList run()
    {
        auto environment = prefix.open();
        test::AreaHarness harness(*environment, tables);
        scanWindowsRegistry(harness.session());
        // Copied out here because the harness and its session go away when run() returns.
        objectsScanned = harness.session().objectsScanned();
        positions = harness.host.positions;
        return harness.rows();
    }

    std::int64_t objectsScanned = 0;
    std::vector<int> positions;
};

// The identifier "{AAAA-1111}" is found as a subkey under both HotKey locations, including the
// lower-case spelling under HKCU, and is reported in the Guid.db spelling. "BadRun" is found as a
// value name under Run. "{BBBB-2222}" matches nothing, and "{CCCC-3333}" is not listed at all, so
// its key is not reported.
TEST_F(WindowsRegistryArea, ReportsIdentifiersAsSubkeysAndValueNames)
{
    prefix.addRegistryText(QStringLiteral(R"([HKLM\Software\Classes\CLSID\{AAAA-1111}]
@="Evil class"
[HKCU\Software\Microsoft\Windows\CurrentVersion\Ext\Stats\{aaaa-1111}]
[HKLM\Software\Microsoft\Windows\CurrentVersion\Run]
"BadRun"="C:\\evil.exe"
"Good"="C:\\good.exe"
[HKLM\Software\Carried\{CCCC-3333}]
)"));
    tables.setCore(
        QStringLiteral("HotKey.db"),
        {QStringLiteral("HKLM\\Software\\Classes\\CLSID"),
         QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats")});
    tables.setCore(QStringLiteral("HotVal.db"),
                   {QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")});
    tables.setCore(QStringLiteral("Guid.db"),
                   {QStringLiteral("Adware.Foo, {AAAA-1111} ,more,fields"),
                    QStringLiteral("Clean.Thing,{BBBB-2222}")});
    // Addition lines follow the core lines in the numbering.
    tables.setAddition(QStringLiteral("Guid.db"), {QStringLiteral("Spy.Run,BadRun")});

    EXPECT_EQ(run(),
              QStringList({
                  "5-1 Registry Key HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{AAAA-1111}",
                  "5-1 Registry Key HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion"
                  "\\Ext\\Stats\\{AAAA-1111}",
                  "5-3 Registry Value HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows"
                  "\\CurrentVersion\\Run Value=BadRun",
              }));
    // Three matches the number of Guid.db lines, two core and one addition, whether or not they
    // matched.
    EXPECT_EQ(objectsScanned, 3);
}

TEST_F(WindowsRegistryArea, ThreatNameIsTheFirstFieldAsWritten)
{
    prefix.addRegistryText(QStringLiteral("[HKLM\\Software\\Hot\\{X}]\n"));
    tables.setCore(QStringLiteral("HotKey.db"), {QStringLiteral("HKLM\\Software\\Hot")});
    // The identifier field "{X}" matches, while the name field keeps its surrounding spaces.
    tables.setCore(QStringLiteral("Guid.db"), {QStringLiteral(" Trojan X ,{X}")});
    auto environment = prefix.open();
    test::AreaHarness harness(*environment, tables);
    scanWindowsRegistry(harness.session());
    ASSERT_EQ(harness.host.results.rows().size(), 1u);
    EXPECT_EQ(harness.host.results.rows()[0].record.threatName, QStringLiteral(" Trojan X "));
}

TEST_F(WindowsRegistryArea, UnknownRootKeepsThePreviousOne)
{
    prefix.addRegistryText(QStringLiteral(R"([HKLM\Software\Carried\{C}]
[HKCU\Software\Carried\{C}]
)"));
    // The second line's root is not one of the four abbreviations: HKLM stays.
    tables.setCore(QStringLiteral("HotKey.db"),
                   {QStringLiteral("HKLM\\Software\\Nothing"),
                    QStringLiteral("HKEY_CURRENT_USER\\Software\\Carried")});
    tables.setCore(QStringLiteral("Guid.db"), {QStringLiteral("T,{C}")});
    // Only the HKLM key is reported, because the HKEY_CURRENT_USER entry is read under the HKLM
    // root; the HKCU key with the same path is not reported.
    EXPECT_EQ(run(), QStringList({"5-1 Registry Key HKEY_LOCAL_MACHINE\\Software\\Carried\\{C}"}));
}

TEST_F(WindowsRegistryArea, FirstLineWithoutKnownRootIsTheCurrentUserHive)
{
    prefix.addRegistryText(QStringLiteral("[HKCU\\Software\\Hot\\{C}]\n"));
    // Lower-case "hkcu" is not taken as a known root, and with no earlier line to inherit from,
    // the expected row shows the current-user hive.
    tables.setCore(QStringLiteral("HotKey.db"), {QStringLiteral("hkcu\\Software\\Hot")});
    tables.setCore(QStringLiteral("Guid.db"), {QStringLiteral("T,{C}")});
    EXPECT_EQ(run(), QStringList({"5-1 Registry Key HKEY_CURRENT_USER\\Software\\Hot\\{C}"}));
}

TEST_F(WindowsRegistryArea, KeysWithoutValuesAreNotLookedIntoForValues)
{
    // The key holds a subkey named like the identifier but no value: no value
    // detection may come from it.
    prefix.addRegistryText(QStringLiteral(R"([HKLM\Software\NoValues\{E}]
[HKLM\Software\Missing]
)"));
    // "HKLM\Software\Absent" is not in the registry text, so the scan must also cope with a listed
    // key that does not exist.
    tables.setCore(QStringLiteral("HotVal.db"), {QStringLiteral("HKLM\\Software\\NoValues"),
                                                 QStringLiteral("HKLM\\Software\\Absent")});
    tables.setCore(QStringLiteral("Guid.db"), {QStringLiteral("T,{E}")});
    EXPECT_TRUE(run().isEmpty());
}

TEST_F(WindowsRegistryArea, EmptyIdentifierNeverReportsTheLocationItself)
{
    prefix.addRegistryText(QStringLiteral(R"([HKLM\Software\Microsoft\Windows\CurrentVersion\Run]
@="default data"
"Keep"="C:\\keep.exe"
)"));
    tables.setCore(QStringLiteral("HotKey.db"),
                   {QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")});
    tables.setCore(QStringLiteral("HotVal.db"),
                   {QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")});
    // An empty line and a line with a blank identifier field: the Run key has a default value and
    // a named value, yet no row may appear.
    tables.setCore(QStringLiteral("Guid.db"), {QString(), QStringLiteral("NoIdentifier, ,x")});
    EXPECT_TRUE(run().isEmpty());
    // Both lines still count, the empty one included.
    EXPECT_EQ(objectsScanned, 2);
}

// No registry text is added, so this test checks only the progress reported while the identifier
// lines are walked.
TEST_F(WindowsRegistryArea, ProgressEndsAtTheAreaShare)
{
    tables.setCore(QStringLiteral("Guid.db"),
                   {QStringLiteral("A,{1}"), QStringLiteral("B,{2}"), QStringLiteral("C,{3}")});
    run();
    ASSERT_FALSE(positions.empty());
    // The last position is the same with three identifier lines as with one, so the final position
    // does not depend on the table's size.
    EXPECT_EQ(positions.back(), 2 + 7);

    tables.setCore(QStringLiteral("Guid.db"), {QStringLiteral("A,{1}")});
    run();
    EXPECT_EQ(positions.back(), 2 + 7);
}

} // namespace
