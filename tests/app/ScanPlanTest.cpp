/*
 * Tests the scan planning helpers against a fixture prefix. planScan turns a scan kind, a target
 * list and the automatic-scan settings into areas, targets and a run mode. ScanWorkflow::walkAhead
 * decides from a plan whether the first target folder is listed ahead of the run. The remaining
 * tests check by value the thread priorities, the quarantine folder, the dropping of ignored
 * result rows and the count captions. The table-driven tests build and open their fixture first,
 * because planScan and walkAhead read drives and folders through the opened environment's
 * FileSystem.
 */
#include "app/ScanPlan.h"

#include "app/ScanWorkflow.h"
#include "app/TIgnore.h"
#include "support/FixturePrefix.h"

#include <gtest/gtest.h>

namespace veridon {
namespace {

TEST(ScanPlan, EachKindHasItsTargetsAreasAndRunMode)
{
    test::FixturePrefix prefix;
    prefix.addStandardLayout();
    // Drive A is given a real folder, yet the expected full-scan targets still leave it out, so A
    // is excluded by its letter and not by a missing volume.
    prefix.addDrive(QLatin1Char('a'), prefix.addFolder(QStringLiteral("C:\\floppy")));
    // Drive D points at a path that is never created, so it stands for a drive without a volume
    // and must also be absent from the full-scan targets.
    prefix.addDrive(QLatin1Char('d'), prefix.path() + QStringLiteral("/no-such-volume"));
    const auto environment = prefix.open();
    const FileSystem& files = environment->files();
    // Targets use the semicolon-terminated list form. The Smart row receives this same text but
    // expects no targets, so planScan drops the targets it is given for that kind.
    const QString custom = QStringLiteral("C:\\users\\;Z:\\tmp\\;");
    // First field 2 together with a path: the table expects a scheduled scan with this setting to
    // cover only that path, using the custom areas.
    const AutoScanSettings byPath{2, QStringLiteral("C:\\windows\\;")};

    struct Case
    {
        ScanKind kind;
        QString targets;
        AutoScanSettings autoScan;
        ScanPlan expected;
    };
    const QString drives = QStringLiteral("C:\\;Z:\\;"); // not A, not a drive without a volume
    // For the Automatic and Scheduled rows the settings decide the plan: 1 gives the full-scan
    // drives, 2 gives byPath's folder, and 0 or 7 give all areas with no targets.
    const Case cases[] = {
        {ScanKind::Smart, custom, {}, {kAllAreas, {}, RunMode::Scan}},
        {ScanKind::Full, {}, {}, {kAllAreas, drives, RunMode::Scan}},
        {ScanKind::Custom, custom, {}, {kCustomAreas, custom, RunMode::Scan}},
        {ScanKind::Separate,
         QStringLiteral("C:\\x.exe"),
         {},
         {{}, QStringLiteral("C:\\x.exe"), RunMode::OneTarget}},
        {ScanKind::Automatic, {}, {0, {}}, {kAllAreas, {}, RunMode::Scan}},
        {ScanKind::Scheduled, {}, {1, {}}, {kAllAreas, drives, RunMode::Scan}},
        {ScanKind::Scheduled, {}, byPath, {kCustomAreas, byPath.path, RunMode::Scan}},
        {ScanKind::Automatic, {}, {7, {}}, {kAllAreas, {}, RunMode::Scan}},
    };
    for (const Case& c : cases) {
        const ScanPlan plan = planScan(c.kind, files, c.targets, c.autoScan);
        // Streaming int(c.kind) identifies the failing row, but kinds repeat in the table, so two
        // rows of one kind report the same number.
        EXPECT_EQ(plan.areasText, c.expected.areasText) << int(c.kind);
        EXPECT_EQ(plan.targetsText, c.expected.targetsText) << int(c.kind);
        EXPECT_EQ(plan.runMode, c.expected.runMode) << int(c.kind);
    }
}

// The first folder of a plan is listed ahead of its run when the run begins
// with the file search; a plan without one, whose one target may be a file, or
// whose other areas come first, starts nothing.
TEST(ScanPlan, TheFirstTargetFolderIsWalkedAhead)
{
    test::FixturePrefix prefix;
    prefix.addStandardLayout();
    const auto environment = prefix.open();
    const FileSystem& files = environment->files();
    const struct
    {
        ScanKind kind;
        QString targets;
        bool walked;
    } cases[] = {
        {ScanKind::Custom, QStringLiteral("C:\\windows\\;C:\\users\\;"), true},
        {ScanKind::Full, {}, false}, // its other areas come first
        {ScanKind::Custom, QStringLiteral("C:\\no such folder\\;C:\\users\\;"), false},
        {ScanKind::Custom, QStringLiteral(";"), false},
        {ScanKind::Smart, {}, false},
        {ScanKind::Separate, QStringLiteral("C:\\windows\\"), false},
    };
    for (const auto& c : cases) {
        // No automatic-scan settings are passed here, so the default of that parameter is used.
        const ScanPlan plan = planScan(c.kind, files, c.targets);
        // Only the presence of a walker is checked. The missing-folder row still lists an existing
        // folder second and walks nothing, so only the first target counts.
        EXPECT_EQ(ScanWorkflow::walkAhead(plan, files) != nullptr, c.walked)
            << c.targets.toStdString();
    }
}

TEST(ScanPlan, PrioritiesAndQuarantineFolder)
{
    // Automatic, Scheduled and Smart scans give Lower at the values shown, while Full at 1 gives
    // Normal and Custom at 2 gives Higher.
    EXPECT_EQ(scanThreadPriority(ScanKind::Automatic, 2), ThreadPriority::Lower);
    EXPECT_EQ(scanThreadPriority(ScanKind::Scheduled, 1), ThreadPriority::Lower);
    EXPECT_EQ(scanThreadPriority(ScanKind::Smart, 0), ThreadPriority::Lower);
    EXPECT_EQ(scanThreadPriority(ScanKind::Full, 1), ThreadPriority::Normal);
    EXPECT_EQ(scanThreadPriority(ScanKind::Custom, 2), ThreadPriority::Higher);
    EXPECT_EQ(removalThreadPriority(0), ThreadPriority::Lowest);
    EXPECT_EQ(removalThreadPriority(2), ThreadPriority::Highest);
    // The folder name is joined with a single separator whether or not the base ends in a slash,
    // and the result always ends in one; false yields an empty string.
    EXPECT_EQ(quarantineFolder(true, QStringLiteral("/opt/v")),
              QStringLiteral("/opt/v/Quarantine Zone/"));
    EXPECT_EQ(quarantineFolder(true, QStringLiteral("/opt/v/")),
              QStringLiteral("/opt/v/Quarantine Zone/"));
    EXPECT_EQ(quarantineFolder(false, QStringLiteral("/opt/v")), QString());
}

TEST(ScanEnd, IgnoredRowsLeaveInOrderAndCaptionsCount)
{
    test::TempDir data;
    TIgnore ignore(data.path());
    // A single key is ignored, yet two rows carry it, and both of them must go.
    ignore.Add(TIgnore::keyOf(QStringLiteral("File"), QStringLiteral("C:\\B.EXE")));
    std::vector<ResultRow> rows;
    for (const char* object : {"C:\\a.exe", "C:\\b.exe", "C:\\c.exe", "C:\\b.exe"}) {
        ResultRow row;
        row.record.typeText = QStringLiteral("File");
        row.record.objectText = QString::fromLatin1(object);
        rows.push_back(row);
    }
    EXPECT_EQ(dropIgnoredRows(rows, ignore), 2); // keys compare without case
    // The survivors keep their relative order, a before c.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].record.objectText, QStringLiteral("C:\\a.exe"));
    EXPECT_EQ(rows[1].record.objectText, QStringLiteral("C:\\c.exe"));

    // Zero and one take the singular noun; two and more take the plural.
    EXPECT_EQ(detectedCaption(defaultText, 0), QStringLiteral("0 threat detected"));
    EXPECT_EQ(detectedCaption(defaultText, 1), QStringLiteral("1 threat detected"));
    EXPECT_EQ(detectedCaption(defaultText, 2), QStringLiteral("2 threats detected"));
    EXPECT_EQ(ignoredCaption(defaultText, 3), QStringLiteral("3 threats ignored"));
    EXPECT_EQ(removedCaption(defaultText, 1), QStringLiteral("1 threat removed"));
}

} // namespace
} // namespace veridon
