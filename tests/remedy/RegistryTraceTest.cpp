/*
 * Tests scanRecentActiveThreats over Extra.db trace lines. A line in the form "name,entry" whose
 * entry names an HKLM or HKCU key or value becomes a registry row. Every other line goes to the
 * file-side callback with its index, name and entry. The RecentActiveArea fixture seeds
 * kTraceKeys, installs the given lines as Extra.db and runs the area through AreaHarness. It
 * records the rows, the file-side calls, the count of scanned objects and the host's progress
 * positions.
 */
#include "remedy/RegistryTrace.h"

#include "remedy/RecentActiveThreats.h"
#include "support/AreaHarness.h"
#include "support/FixturePrefix.h"

#include <gtest/gtest.h>

using namespace veridon;

namespace {

// Foo holds values of several types: Shell is a string padded with spaces, BinShell holds binary
// data and DwShell a dword. This lets the data cases show that only string data is compared.
const QString kTraceKeys = QStringLiteral(R"([HKLM\Software\EvilCorp]
[HKLM\Software\EvilCorp\Settings]
[HKCU\Software\ToolbarOne]
[HKCU\Software\ToolbarTwo]
[HKCU\Software\Other]
[HKLM\Software\Foo]
"RunA"="a.exe"
"runB"="b.exe"
"NotRun"="c.exe"
"Shell"="  evil.exe  "
"BinShell"=hex:65,76,69,6c,2e,65,78,65
"DwShell"=dword:00000001
"Start Page"="http://www.evil.com/start"
"Clean"="good.exe"
)");

struct RecentActiveArea : ::testing::Test
{
    test::FixturePrefix prefix;
    test::DefinitionTables tables;
    QStringList fileTraces;
    std::int64_t objectsScanned = 0;
    std::vector<int> positions;

    // Each call seeds the same keys, replaces Extra.db with `extra` and returns the harness rows
    // as text. File-side calls are recorded as "index name|entry".
    QStringList run(const QStringList& extra)
    {
        prefix.addRegistryText(kTraceKeys);
        tables.setCore(QStringLiteral("Extra.db"), extra);
        auto environment = prefix.open();
        test::AreaHarness harness(*environment, tables);
        scanRecentActiveThreats(
            harness.session(),
            [this](ScanSession&, int index, const QString& threatName, const QString& entry) {
                fileTraces.append(QString::number(index) + QLatin1Char(' ') + threatName +
                                  QLatin1Char('|') + entry);
            });
        objectsScanned = harness.session().objectsScanned();
        positions = harness.host.positions;
        return harness.rows();
    }
};

struct TraceCase
{
    const char* entry;
    QStringList rows;
};

class RegistryTraceForms : public RecentActiveArea, public ::testing::WithParamInterface<TraceCase>
{
};

TEST_P(RegistryTraceForms, ReportsWhatTheTraceNames)
{
    const TraceCase& c = GetParam();
    // Every entry here is in registry form, so nothing may reach the file side.
    EXPECT_EQ(run({QStringLiteral("Trace.X,") + QString::fromUtf8(c.entry)}), c.rows) << c.entry;
    EXPECT_TRUE(fileTraces.isEmpty());
}

// The number after the dash follows the 1-based line of the trace in Extra.db, hence "4-1" for the
// single line. Toolbar[a-n]ne finds nothing because 'o' is outside a-n even ignoring case, while
// [n-p] matches the stored 'O'. Run* matches RunA and runB but not NotRun. Plain data is compared
// after trimming and with case ("Evil.exe" finds nothing), while *EVIL.COM* matches lower-case
// data. Binary and dword data never match.
INSTANTIATE_TEST_SUITE_P(
    Forms, RegistryTraceForms,
    ::testing::Values(
        TraceCase{"HKLM\\Software\\EvilCorp",
                  {"4-1 Registry Key HKEY_LOCAL_MACHINE\\Software\\EvilCorp"}},
        TraceCase{"HKLM\\Software\\Absent", {}},
        // A pattern last component: every matching subkey, with its stored name.
        TraceCase{"HKCU\\Software\\toolbar*",
                  {"4-1 Registry Key HKEY_CURRENT_USER\\Software\\ToolbarOne",
                   "4-1 Registry Key HKEY_CURRENT_USER\\Software\\ToolbarTwo"}},
        // Ranges, like the rest of a pattern, ignore letter case.
        TraceCase{"HKCU\\Software\\Toolbar[a-n]ne", {}},
        TraceCase{"HKCU\\Software\\Toolbar[n-p]ne",
                  {"4-1 Registry Key HKEY_CURRENT_USER\\Software\\ToolbarOne"}},
        TraceCase{"HKCU\\Software\\T?olbarOne",
                  {"4-1 Registry Key HKEY_CURRENT_USER\\Software\\ToolbarOne"}},
        TraceCase{"HKLM\\Software\\Foo|Shell",
                  {"4-1 Registry Value HKEY_LOCAL_MACHINE\\Software\\Foo Value=Shell"}},
        TraceCase{"HKLM\\Software\\Foo|Missing", {}},
        TraceCase{"HKLM\\Software\\Foo|Run*",
                  {"4-1 Registry Value HKEY_LOCAL_MACHINE\\Software\\Foo Value=RunA",
                   "4-1 Registry Value HKEY_LOCAL_MACHINE\\Software\\Foo Value=runB"}},
        // Value with data: the current data is trimmed; other types never match.
        TraceCase{"HKLM\\Software\\Foo|Shell=evil.exe",
                  {"4-1 Registry Value HKEY_LOCAL_MACHINE\\Software\\Foo Value=Shell"}},
        TraceCase{"HKLM\\Software\\Foo|Shell=Evil.exe", {}},
        TraceCase{"HKLM\\Software\\Foo|BinShell=evil.exe", {}},
        TraceCase{"HKLM\\Software\\Foo|DwShell=1", {}},
        TraceCase{"HKLM\\Software\\Foo|*Shell=evil.exe",
                  {"4-1 Registry Value HKEY_LOCAL_MACHINE\\Software\\Foo Value=Shell"}},
        TraceCase{"HKLM\\Software\\Foo|Start Page=*EVIL.COM*",
                  {"4-1 Registry Value HKEY_LOCAL_MACHINE\\Software\\Foo Value=Start Page"}},
        TraceCase{"HKLM\\Software\\Foo|Clean=evil.exe", {}},
        // A root in lower case names its hive all the same.
        TraceCase{"hklm\\Software\\EvilCorp",
                  {"4-1 Registry Key HKEY_LOCAL_MACHINE\\Software\\EvilCorp"}},
        // A trace must name something below the hive.
        TraceCase{"HKLM\\", {}}, TraceCase{"HKLM\\|Shell", {}}));

TEST_F(RecentActiveArea, FileTracesGoToTheFileSide)
{
    // Only a short HKLM or HKCU root makes a registry trace. The HKU and HKEY_LOCAL_MACHINE forms,
    // the file line and the line without a comma all go to the file side.
    const QStringList rows = run({QStringLiteral("File.A, %SYSDIR%\\evil.dll ,MZ"),
                                  QStringLiteral("Reg.B,HKLM\\Software\\EvilCorp"),
                                  QStringLiteral("Users.C,HKU\\.Default\\Software\\EvilCorp"),
                                  QStringLiteral("Long.D,HKEY_LOCAL_MACHINE\\Software\\EvilCorp"),
                                  QStringLiteral("no comma at all")});
    // Reg.B is line index 1, so its row reads "4-2".
    EXPECT_EQ(rows, QStringList({"4-2 Registry Key HKEY_LOCAL_MACHINE\\Software\\EvilCorp"}));
    // A line with no comma is passed with an empty name and the whole line as its entry.
    EXPECT_EQ(fileTraces,
              QStringList(
                  {"0 File.A|%SYSDIR%\\evil.dll ,MZ", "2 Users.C|HKU\\.Default\\Software\\EvilCorp",
                   "3 Long.D|HKEY_LOCAL_MACHINE\\Software\\EvilCorp", "4 |no comma at all"}));
    // Each of the five lines counts as one scanned object, whichever side handles it.
    EXPECT_EQ(objectsScanned, 5);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 2 + 33);
}

TEST_F(RecentActiveArea, StopEndsTheLoop)
{
    prefix.addRegistryText(kTraceKeys);
    tables.setCore(QStringLiteral("Extra.db"), {QStringLiteral("A,HKLM\\Software\\EvilCorp"),
                                                QStringLiteral("B,HKLM\\Software\\Foo|Shell")});
    auto environment = prefix.open();
    test::AreaHarness harness(*environment, tables);
    // Stopping at the first detection leaves the second line unscanned, so there is one row and
    // one scanned object.
    harness.host.onDetection = [&](const TDetectionRecord&) { harness.session().requestStop(); };
    scanRecentActiveThreats(harness.session(), {});
    EXPECT_EQ(harness.rows(),
              QStringList({"4-1 Registry Key HKEY_LOCAL_MACHINE\\Software\\EvilCorp"}));
    EXPECT_EQ(harness.session().objectsScanned(), 1);
}

} // namespace
