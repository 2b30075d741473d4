/*
 * Tests how scan result rows are turned into TSV, JSON and text, how control characters are
 * escaped, how format names are parsed, and how the command-line scan host keeps its rows. A
 * shared helper builds two rows: a file detection with a removal caption, and a registry-data
 * detection whose extra field holds a tab. Each formatting test checks either the exact bytes or
 * the parsed JSON. The formatter's boolean argument decides whether the caption is emitted, as a
 * seventh TSV column or as a "caption" JSON field. The last test drives the host directly:
 * beginRun, then addDetection, then caption and image updates by row index.
 */
#include "cli/scan/ScanOutput.h"

#include "cli/scan/CliScanHost.h"
#include "support/QtPrinting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::cli;

namespace {

// Builds two rows whose record fields are, in order, threat name, type, object text, extra, id and
// risk level, as the JSON keys below confirm. The file row has an empty extra, and the registry
// row's extra contains a tab so that TSV escaping is exercised.
std::vector<ResultRow> sampleRows()
{
    ResultRow file;
    file.record = {QStringLiteral("Trojan.Demo"),
                   QStringLiteral("File"),
                   QStringLiteral("C:\\windows\\evil.exe"),
                   QString(),
                   QStringLiteral("9-2"),
                   2};
    file.caption = QStringLiteral("Quarantined - Trojan.Demo");
    ResultRow data;
    data.record = {QStringLiteral("Hijack.Start"),
                   QStringLiteral("Registry Data"),
                   QStringLiteral("HKEY_CURRENT_USER\\Software\\Main Value=Start Page"),
                   QStringLiteral("bad\tpage^about:blank"),
                   QStringLiteral("6-1"),
                   2};
    // The registry row's caption is just its threat name, unlike the file row's removal caption.
    data.caption = data.record.threatName;
    return {file, data};
}

} // namespace

TEST(ScanOutput, TsvHasOneLinePerRowWithSixColumnsOrSevenAfterRemoval)
{
    const QByteArray plain = formatRows(sampleRows(), OutputFormat::Tsv, false);
    // In TSV the tab inside the extra field becomes a space, so every line keeps six columns. The
    // first row's empty extra shows as two adjacent tabs.
    EXPECT_EQ(plain, QByteArray("Trojan.Demo\tFile\tC:\\windows\\evil.exe\t\t9-2\t2\n"
                                "Hijack.Start\tRegistry Data\tHKEY_CURRENT_USER\\Software\\Main "
                                "Value=Start Page\tbad page^about:blank\t6-1\t2\n"));
    // With the caption flag set, each line gains a seventh column that holds the row's caption.
    const QByteArray removed = formatRows(sampleRows(), OutputFormat::Tsv, true);
    const QList<QByteArray> lines = removed.split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last line end
    EXPECT_EQ(lines[0].split('\t').size(), 7);
    EXPECT_EQ(lines[0].split('\t').last(), QByteArray("Quarantined - Trojan.Demo"));
}

TEST(ScanOutput, JsonIsAnArrayOfObjectsWithTheSameFields)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(formatRows(sampleRows(), OutputFormat::Json, true));
    ASSERT_TRUE(doc.isArray());
    const QJsonArray array = doc.array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject second = array[1].toObject();
    EXPECT_EQ(second[QStringLiteral("threatName")].toString(), QStringLiteral("Hijack.Start"));
    EXPECT_EQ(second[QStringLiteral("type")].toString(), QStringLiteral("Registry Data"));
    // JSON keeps the tab in extra as it is, unlike TSV, which replaces it.
    EXPECT_EQ(second[QStringLiteral("extra")].toString(), QStringLiteral("bad\tpage^about:blank"));
    EXPECT_EQ(second[QStringLiteral("id")].toString(), QStringLiteral("6-1"));
    EXPECT_EQ(second[QStringLiteral("riskLevel")].toInt(), 2);
    EXPECT_EQ(array[0].toObject()[QStringLiteral("caption")].toString(),
              QStringLiteral("Quarantined - Trojan.Demo"));
    // Without the caption flag, the objects carry no caption key at all rather than an empty one.
    EXPECT_FALSE(QJsonDocument::fromJson(formatRows(sampleRows(), OutputFormat::Json, false))
                     .array()[0]
                     .toObject()
                     .contains(QStringLiteral("caption")));
    // An empty row list still yields a valid, empty JSON array.
    EXPECT_EQ(QJsonDocument::fromJson(formatRows({}, OutputFormat::Json, false)).array().size(), 0);
}

TEST(ScanOutput, TextNamesEveryRowAndEndsWithTheSummary)
{
    const QString text = QString::fromUtf8(
        formatRows(sampleRows(), OutputFormat::Text, false, QStringLiteral("2 threats detected")));
    EXPECT_TRUE(text.contains(QStringLiteral("C:\\windows\\evil.exe")));
    // Text output shows the threat name in square brackets after the object text.
    EXPECT_TRUE(text.contains(QStringLiteral("[Trojan.Demo]")));
    // The summary argument becomes the final line of the text output.
    EXPECT_TRUE(text.endsWith(QStringLiteral("2 threats detected\n")));
}

TEST(ScanOutput, TextEscapesControlCharactersOfNames)
{
    std::vector<ResultRow> rows = sampleRows();
    // The object text carries an escape sequence and a newline that could redraw a terminal or
    // start a forged second line, and the threat name carries the C1 control U+0085.
    rows[0].record.objectText = QStringLiteral("C:\\x\x1b[2J\nforged.exe");
    rows[0].record.threatName = QStringLiteral("Bad\u0085Name");
    const QString text = QString::fromUtf8(formatRows(rows, OutputFormat::Text, false));
    // Each control character is printed as a backslash, x and two lowercase hex digits, so ESC
    // becomes \x1b and newline becomes \x0a. Printable text is kept, and two spaces separate the
    // object from the bracketed name.
    EXPECT_TRUE(text.contains(QStringLiteral("C:\\x\\x1b[2J\\x0aforged.exe  [Bad\\x85Name]")))
        << text.toStdString();
    // Printable non-ASCII letters such as é pass through unchanged; only control characters are
    // escaped.
    EXPECT_EQ(escapeControls(QStringLiteral("C:\\plain\\\u00e9t\u00e9.exe")),
              QStringLiteral("C:\\plain\\\u00e9t\u00e9.exe"));
}

TEST(ScanOutput, FormatNames)
{
    EXPECT_EQ(parseOutputFormat(QStringLiteral("tsv")), OutputFormat::Tsv);
    EXPECT_EQ(parseOutputFormat(QStringLiteral("json")), OutputFormat::Json);
    EXPECT_EQ(parseOutputFormat(QStringLiteral("text")), OutputFormat::Text);
    // An unknown name yields an empty result, which tests as false.
    EXPECT_FALSE(parseOutputFormat(QStringLiteral("xml")));
}

TEST(CliScanHost, DuplicatesDoNotAddRowsAndRemovalUpdatesTheModel)
{
    CliScanHost host(nullptr);
    // The run is begun with the single id "9-12", and the detections added below are checked
    // against this run.
    host.beginRun({QStringLiteral("9-12")});
    TDetectionRecord a{QStringLiteral("A"),         QStringLiteral("File"),
                       QStringLiteral("C:\\a.exe"), {},
                       QStringLiteral("9-1"),       2};
    EXPECT_TRUE(host.addDetection(a, 1));
    // Adding the same record a second time returns false and adds no row, whatever the second
    // argument is.
    EXPECT_FALSE(host.addDetection(a, 2)); // the same object again
    TDetectionRecord white = a;
    white.objectText = QStringLiteral("C:\\b.exe");
    white.idCode = QStringLiteral("9-120");
    // A record with a different object and the id "9-120" is refused as well, so the run still
    // holds only one row.
    EXPECT_FALSE(host.addDetection(white, 2));
    ASSERT_EQ(host.results().rows().size(), 1u);
    host.setCaption(0, QStringLiteral("Removed - A"));
    host.setImageIndex(0, 0);
    // A caption for a row index that does not exist is ignored without failing, and row 0 keeps
    // its own caption.
    host.setCaption(5, QStringLiteral("ignored: no such row"));
    EXPECT_EQ(host.results().rows()[0].caption, QStringLiteral("Removed - A"));
    EXPECT_EQ(host.results().rows()[0].imageIndex, 0);
}
