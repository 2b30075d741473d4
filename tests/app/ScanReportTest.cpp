/*
 * Tests the scan report functions. One maps a Windows platform and version to a name. Others build
 * the report lines from a header and result rows through a TextLookup, and name and write the
 * timestamped scan log under the program folder. saveReport writes to a chosen path and returns a
 * message to show on failure. reportHeader fills a header from the settings and the scanned
 * registry. The helpers header() and row() give each test the same fixed values, so expected lines
 * can be written out literally.
 */
#include "app/ScanReport.h"

#include "app/TSetting.h"
#include "platform/Environment.h"
#include "support/FixturePrefix.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace veridon;
using veridon::test::readAll;
using veridon::test::TempDir;

namespace {

// Fixed header of OS name, program version, definition version and time. Only the time feeds the
// log name, giving 2009-08-05 9-5-3.log.
ReportHeader header()
{
    return {QStringLiteral("Windows XP"), QStringLiteral("0.1.0"), QStringLiteral("2024.05.01"),
            QDateTime(QDate(2009, 8, 5), QTime(9, 5, 3))};
}

// Builds a row from Latin-1 texts with a fixed extra text and number. The caption starts as the
// threat name, and the report line is built from the caption, not the name.
ResultRow row(const char* name, const char* type, const char* object, const char* id)
{
    ResultRow r;
    r.record = {QString::fromLatin1(name), QString::fromLatin1(type), QString::fromLatin1(object),
                QStringLiteral("extra"),   QString::fromLatin1(id),   2};
    r.caption = r.record.threatName;
    return r;
}

} // namespace

TEST(ScanReport, OperatingSystemNames)
{
    struct Case
    {
        int platform, major, minor;
        const char* name;
    };
    // Only platform 2 yields names. Versions 3.51 and 4.0 both read as NT, 5.0 to 6.1 have names
    // of their own, and 6.2 and 10.0 fall back to the bare number. Platform 1 gives an empty name.
    const Case cases[] = {
        {2, 3, 51, "Windows NT"}, {2, 4, 0, "Windows NT"},          {2, 5, 0, "Windows 2000"},
        {2, 5, 1, "Windows XP"},  {2, 5, 2, "Windows 2003 Server"}, {2, 6, 0, "Windows Vista"},
        {2, 6, 1, "Windows 7"},   {2, 6, 2, "Windows 6.2"},         {2, 10, 0, "Windows 10.0"},
        {1, 4, 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operatingSystemName(c.platform, c.major, c.minor), QString::fromLatin1(c.name))
            << c.major << "." << c.minor;
    // The string overload parses a major.minor text, and an empty text gives an empty name.
    EXPECT_EQ(operatingSystemName(QStringLiteral("5.1")), QStringLiteral("Windows XP"));
    EXPECT_EQ(operatingSystemName(QStringLiteral("")), QString());
}

TEST(ScanReport, EmptyListGivesExactlyTheEightHeadLines)
{
    const QStringList lines = reportLines({}, header(), defaultText);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("Teliq Veridon"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("OS:Windows XP"));
    EXPECT_EQ(lines[3], QStringLiteral("Version:0.1.0"));
    EXPECT_EQ(lines[4], QStringLiteral("Define Version:2024.05.01"));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Time:")));
    EXPECT_GT(lines[5].size(), 5);
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QStringLiteral("|Name|Type|Description|ID|"));
}

TEST(ScanReport, RowsFollowInListOrderWithTranslatedLabels)
{
    std::vector<ResultRow> rows{
        row("Trojan.A", "File", "C:\\a.exe", "9-3"),
        row("Adware.B", "Registry Key", "HKEY_CURRENT_USER\\Software\\B", "5-1")};
    rows[0].caption = QStringLiteral("Removed - Trojan.A");
    // Every key except OS and Head returns its default. The OS label carries its own colon, so the
    // value is appended with no separator added.
    const TextLookup german = [](const QString& key, const QString& def) {
        if (key == QLatin1String("OS"))
            return QStringLiteral("Betriebssystem:");
        return key == QLatin1String("Head") ? QStringLiteral("|N|T|B|ID|") : def;
    };
    const QStringList lines = reportLines(rows, header(), german);
    // Eight head lines plus one line per row, in vector order. Each row line joins caption, type,
    // object and ID with a comma and a space, and leaves out the extra text.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[2], QStringLiteral("Betriebssystem:Windows XP"));
    EXPECT_EQ(lines[7], QStringLiteral("|N|T|B|ID|"));
    EXPECT_EQ(lines[8], QStringLiteral("Removed - Trojan.A, File, C:\\a.exe, 9-3"));
    EXPECT_EQ(lines[9],
              QStringLiteral("Adware.B, Registry Key, HKEY_CURRENT_USER\\Software\\B, 5-1"));
}

TEST(ScanReport, ScanLogNameHasNoLeadingZerosInTheTime)
{
    // Month and day are zero-padded while hour, minute and second are not, so 09:05:03 becomes
    // 9-5-3.
    EXPECT_EQ(scanLogName(QDateTime(QDate(2009, 8, 5), QTime(9, 5, 3))),
              QStringLiteral("2009-08-05 9-5-3.log"));
    EXPECT_EQ(scanLogName(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 10))),
              QStringLiteral("2024-12-31 23-59-10.log"));
}

TEST(ScanReport, ScanLogIsWrittenIntoLogScanWithCrLfLines)
{
    TempDir dir;
    const QString program = dir.file(QStringLiteral("program"));
    std::vector<ResultRow> rows{row("Trojan.A", "File", "C:\\a.exe", "9-3")};
    // Returns the path it wrote, which is the program folder, then log/Scan, then the name derived
    // from the header time.
    const QString path = writeScanLog(program, rows, header(), defaultText);
    EXPECT_EQ(path, program + QStringLiteral("/log/Scan/2009-08-05 9-5-3.log"));
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.startsWith("Teliq Veridon\r\n\r\nOS:Windows XP\r\n"));
    EXPECT_TRUE(bytes.endsWith("|Name|Type|Description|ID|\r\nTrojan.A, File, C:\\a.exe, 9-3\r\n"));
    // Equal counts of CRLF pairs and of LF bytes show that every line, the last included, ends in
    // CRLF. Eight head lines plus one row make nine.
    EXPECT_EQ(bytes.count("\r\n"), 9);
    EXPECT_EQ(bytes.count('\n'), 9);

    // A second run within the same second replaces the first log.
    writeScanLog(program, {}, header(), defaultText);
    // The same header time gives the same file name, so the log is overwritten rather than
    // appended, and the folder still holds one file.
    EXPECT_EQ(readAll(path).count("\r\n"), 8);
    EXPECT_EQ(QDir(program + QStringLiteral("/log/Scan")).entryList(QDir::Files).size(), 1);
}

TEST(ScanReport, SaveReportGivesTheMessageToShowWhenTheFileCannotBeWritten)
{
    TempDir dir;
    const std::vector<ResultRow> rows{row("Trojan.A", "File", "C:\\a.exe", "9-3")};
    const QString chosen = dir.file(QStringLiteral("Teliq Veridon Report.log"));
    // nullopt means the save succeeded, and the file holds the same nine CRLF-ended lines as the
    // scan log.
    EXPECT_EQ(saveReport(chosen, rows, header(), defaultText), std::nullopt);
    EXPECT_EQ(readAll(chosen).count("\r\n"), 9);

    const TextLookup french = [](const QString& key, const QString& def) {
        return key == QLatin1String("SaveReportFail") ? QStringLiteral("Echec") : def;
    };
    // A path under folders that do not exist and a path that is a directory both fail to be
    // written.
    for (const QString& bad : {dir.file(QStringLiteral("missing/folder/report.log")), dir.path()}) {
        // The message comes from the lookup under key SaveReportFail, with the English text as its
        // default.
        EXPECT_EQ(
            saveReport(bad, rows, header(), defaultText),
            QStringLiteral("Save Teliq Veridon Report failed! You can try again on other path."))
            << bad.toStdString();
        EXPECT_EQ(saveReport(bad, rows, header(), french), QStringLiteral("Echec"));
    }
}

TEST(ScanReport, HeaderNamesTheScannedWindowsAndTheSettingsDefinitions)
{
    test::FixturePrefix prefix;
    // The registry text sets the version string 5.1, which reportHeader turns into the OS name.
    prefix.addRegistryText(
        QStringLiteral("[HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion]\n"
                       "\"CurrentVersion\"=\"5.1\"\n"));
    const auto environment = prefix.open();
    TempDir dir;
    OwnPaths paths{dir.mkdir(QStringLiteral("program")), dir.file(QStringLiteral("data"))};
    TSetting settings(paths, *environment);
    settings.DefinitionVersion = QStringLiteral("3.2.1");
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    // osName comes from the scanned registry, fileVersion from the build's VERIDON_VERSION,
    // definitionVersion from the settings, and time from the argument unchanged.
    const ReportHeader head = reportHeader(settings, environment->shellFolders(), when);
    EXPECT_EQ(head.osName, QStringLiteral("Windows XP"));
    EXPECT_EQ(head.fileVersion, QStringLiteral(VERIDON_VERSION));
    EXPECT_EQ(head.definitionVersion, QStringLiteral("3.2.1"));
    EXPECT_EQ(head.time, when);
}
