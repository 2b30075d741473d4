/*
 * Checks scanSystemHijacks and ReplaceRule against a registry built from text in a FixturePrefix.
 * Each fixture test installs its rules as the core table Replace.db, opens an environment, scans
 * through an AreaHarness, and flattens every result row into one string so a whole result list is
 * compared at once. Result ids are 6- plus the rule's 1-based position in the list. The cases show
 * which data types, spellings and OS tags match.
 */
#include "remedy/SystemHijacks.h"

#include "support/AreaHarness.h"
#include "support/FixturePrefix.h"

#include <gtest/gtest.h>

using namespace veridon;

namespace {

// Loaded into the prefix before the first run of a test. The HKU key holds the same Shell data as
// Winlogon, so a rule pointing at it would match if that hive were checked.
const QString kHijackedKeys =
    QStringLiteral(R"([HKLM\Software\Microsoft\Windows NT\CurrentVersion\Winlogon]
"Shell"="  evil.exe  "
"Userinit"=str(2):"C:\\windows\\system32\\userinit.exe,"
[HKCU\Software\Microsoft\Internet Explorer\Main]
"Start Page"="http://www.evil.example/"
"Binary"=hex:31
[HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\System]
"DisableTaskMgr"=dword:00000001
"Big"=dword:ffffffff
[HKU\S-1-5-21-0-0-0-1000\Software\Hijacked]
"Shell"="evil.exe"
)");

struct SystemHijacksArea : ::testing::Test
{
    test::FixturePrefix prefix;
    test::DefinitionTables tables;
    std::vector<ResultRow> rows;
    std::int64_t objectsScanned = 0;
    // Guards the registry text, so a test that calls run twice does not add the same keys again.
    bool filled = false;

    // Each call replaces Replace.db with rules and opens a new environment and harness, so rows
    // and objectsScanned hold only this call's results. An empty windowsName stands for a system
    // without a name.
    QStringList run(const QStringList& rules, const QString& windowsName = {})
    {
        if (!filled)
            prefix.addRegistryText(kHijackedKeys);
        filled = true;
        tables.setCore(QStringLiteral("Replace.db"), rules);
        auto environment = prefix.open();
        test::AreaHarness harness(*environment, tables);
        scanSystemHijacks(harness.session(), windowsName);
        rows = harness.host.results.rows();
        objectsScanned = harness.session().objectsScanned();
        QStringList texts;
        // Row text is id, type, object, " | ", extra, for example "6-1 Registry Data
        // HKEY_LOCAL_MACHINE\...\Winlogon Value=Shell | evil.exe^Explorer.exe".
        for (const ResultRow& row : rows)
            texts.append(row.record.idCode + QLatin1Char(' ') + row.record.typeText +
                         QLatin1Char(' ') + row.record.objectText + QStringLiteral(" | ") +
                         row.record.extraText);
        return texts;
    }
};

// Spaces around the bad data in the rule and around the stored data don't stop the match, yet the
// threat name keeps the space before its comma. For string data the extra text is current data,
// '^', good data.
TEST_F(SystemHijacksArea, StringValueReportsCurrentAndGoodData)
{
    EXPECT_EQ(run({QStringLiteral(
                  "Hijack.Shell ,HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"
                  " | Shell = evil.exe , Explorer.exe ")}),
              QStringList({"6-1 Registry Data HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows "
                           "NT\\CurrentVersion\\Winlogon Value=Shell | evil.exe^Explorer.exe"}));
    EXPECT_EQ(rows[0].record.threatName, QStringLiteral("Hijack.Shell "));
}

// A '*' pattern matches string data only, so the hex value Binary gives no 6-2 row. The pattern
// *USERINIT.EXE? matches the stored path with its trailing comma regardless of case.
TEST_F(SystemHijacksArea, PatternBadDataMatchesAnyStringData)
{
    EXPECT_EQ(
        run({QStringLiteral("Hijack.Page,HKCU\\Software\\Microsoft\\Internet Explorer\\Main|"
                            "Start Page=*,about:blank"),
             QStringLiteral("Hijack.Bin,HKCU\\Software\\Microsoft\\Internet Explorer\\Main|"
                            "Binary=*,x"),
             QStringLiteral("Hijack.Expand,HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion"
                            "\\Winlogon|Userinit=*USERINIT.EXE?,C:\\good.exe")}),
        QStringList({"6-1 Registry Data HKEY_CURRENT_USER\\Software\\Microsoft\\Internet "
                     "Explorer\\Main Value=Start Page | http://www.evil.example/^about:blank",
                     "6-3 Registry Data HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows "
                     "NT\\CurrentVersion\\Winlogon Value=Userinit | "
                     "C:\\windows\\system32\\userinit.exe,^C:\\good.exe"}));
}

// DWORD data is compared as decimal text: 01 and 0x1 both miss the stored 1, and ffffffff reads as
// 4294967295. The extra text joins current and good data with '|'.
TEST_F(SystemHijacksArea, DwordValueComparesItsDecimalText)
{
    const QString key =
        QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");
    EXPECT_EQ(run({QStringLiteral("T.01,") + key + QStringLiteral("|DisableTaskMgr=01,0"),
                   QStringLiteral("T.hex,") + key + QStringLiteral("|DisableTaskMgr=0x1,0"),
                   QStringLiteral("T.1,") + key + QStringLiteral("|DisableTaskMgr=1,0"),
                   QStringLiteral("T.big,") + key + QStringLiteral("|Big=4294967295,0")}),
              QStringList({"6-3 Registry Data HKEY_CURRENT_USER\\Software\\Microsoft\\Windows"
                           "\\CurrentVersion\\Policies\\System Value=DisableTaskMgr | 1|0",
                           "6-4 Registry Data HKEY_CURRENT_USER\\Software\\Microsoft\\Windows"
                           "\\CurrentVersion\\Policies\\System Value=Big | 4294967295|0"}));
}

// With "Windows XP" only the "XP" tag matches, because hijackSystemName shortens that name; a tag
// spelling out the full name does not. The second run appends the untagged rule as the fourth,
// hence 6-4.
TEST_F(SystemHijacksArea, OsTagMustNameTheRunningSystem)
{
    const QString rule = QStringLiteral(
        "Hijack.Shell,HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon|"
        "Shell=evil.exe,Explorer.exe,");
    const QStringList rules{rule + QStringLiteral("XP"), rule + QStringLiteral("Windows XP"),
                            rule + QStringLiteral("Windows 2000")};
    QStringList ids;
    run(rules, QStringLiteral("Windows XP"));
    for (const ResultRow& row : rows)
        ids.append(row.record.idCode);
    EXPECT_EQ(ids, QStringList({"6-1"}));

    // On a system without a name every tagged rule fails; untagged ones run.
    run(rules + QStringList{rule.chopped(1)}, QString());
    ids.clear();
    for (const ResultRow& row : rows)
        ids.append(row.record.idCode);
    EXPECT_EQ(ids, QStringList({"6-4"}));
}

// Neither HKU nor the lowercase hklm spelling is scanned, yet each rule still counts as one
// scanned object.
TEST_F(SystemHijacksArea, OnlyTheThreeNamedHivesAreChecked)
{
    EXPECT_TRUE(
        run({QStringLiteral("T,HKU\\S-1-5-21-0-0-0-1000\\Software\\Hijacked|Shell=evil.exe,x"),
             QStringLiteral("T,hklm\\Software\\Microsoft\\Windows NT\\CurrentVersion\\"
                            "Winlogon|Shell=evil.exe,x")})
            .isEmpty());
    EXPECT_EQ(objectsScanned, 2);
}

// Rules without '|', without '=', without good data, or naming an absent value or key give no row,
// but each is still counted as scanned.
TEST_F(SystemHijacksArea, MalformedRulesAreSkipped)
{
    const QString key =
        QStringLiteral("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");
    EXPECT_TRUE(run({QStringLiteral("T,") + key + QStringLiteral(" Shell=evil.exe,x"),
                     QStringLiteral("T,") + key + QStringLiteral("|Shell,evil.exe,x"),
                     QStringLiteral("T,") + key + QStringLiteral("|Shell=evil.exe"),
                     QStringLiteral("T,") + key + QStringLiteral("|Missing=evil.exe,x"),
                     QStringLiteral("T,HKLM\\Software\\Absent|Shell=evil.exe,x")})
                    .isEmpty());
    EXPECT_EQ(objectsScanned, 5);
}

// threatName keeps its space before the first comma while key, value name, both data fields and
// the tag are trimmed. hijackSystemName turns "Windows XP" into "XP" and leaves "Windows Vista" as
// it is.
TEST(ReplaceRule, ParsesEveryField)
{
    const auto rule = ReplaceRule::parse(
        QStringLiteral("Name , HKCU\\Software\\X | Value Name = bad data , good data , XP "));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->threatName, QStringLiteral("Name "));
    EXPECT_EQ(rule->key, QStringLiteral("HKCU\\Software\\X"));
    EXPECT_EQ(rule->valueName, QStringLiteral("Value Name"));
    EXPECT_EQ(rule->badData, QStringLiteral("bad data"));
    EXPECT_EQ(rule->goodData, QStringLiteral("good data"));
    EXPECT_EQ(rule->osTag, QStringLiteral("XP"));
    EXPECT_EQ(hijackSystemName(QStringLiteral("Windows XP")), QStringLiteral("XP"));
    EXPECT_EQ(hijackSystemName(QStringLiteral("Windows Vista")), QStringLiteral("Windows Vista"));
}

} // namespace
