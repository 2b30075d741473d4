/*
 * Drives the scanner's privacy command end to end and checks its trace report as text and as JSON.
 * veridonScan runs the executable with a 60 s limit and maps an abnormal end to -1; jsonReport and
 * parseObject turn the JSON output back into report lines. The PrivacyCommand fixture fills a
 * prefix with one typed address and eleven history files, writes the wiper settings into a
 * temporary data folder, and passes the prefix, data and program folders before every command. The
 * Wine test builds a real prefix with browser cookie databases and checks the detail lines after
 * the report's second rule.
 */
#include "platform/Environment.h"
#include "support/CookieDatabaseWriter.h"
#include "support/FixturePrefix.h"
#include "support/RealWinePrefix.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace veridon;

namespace {

struct CommandRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

CommandRun veridonScan(const QStringList& args)
{
    QProcess process;
    process.start(VERIDON_SCAN_EXE, args);
    CommandRun run;
    if (!process.waitForFinished(60000))
        return run;
    // exitCode() only means something after a normal exit, so a crash is reported as -1 rather
    // than as whatever code Qt holds.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList jsonReport(const QJsonObject& object)
{
    QStringList lines;
    // A missing or non-array report key gives an empty list, and non-string items become empty
    // strings.
    for (const QJsonValue& line : object.value(QStringLiteral("report")).toArray())
        lines << line.toString();
    return lines;
}

QJsonObject parseObject(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A parse failure is recorded as a test failure that shows the raw text. The empty object is
    // still returned, so the caller's checks go on running.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return document.object();
}

const QString kHistory =
    QStringLiteral("C:\\users\\ann\\AppData\\Local\\Microsoft\\Windows\\History");
const QString kTypedUrl =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs\\url1");

class PrivacyCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefix.addStandardLayout(QStringLiteral("ann"));
        prefix.addRegistryText(R"(
[HKCU\Software\Microsoft\Internet Explorer\TypedURLs]
"url1"="http://a.example/"
)");
        // Names are zero-padded to two digits, 00.txt to 10.txt, each holding one byte. Together
        // with the typed address, this gives the 12 traces counted in the tests.
        for (int i = 0; i < 11; ++i)
            prefix.addFile(kHistory + QStringLiteral("\\%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                           "x");
        // Items 1 (typed addresses) and 3 (history) of the trace wiper's settings.
        data.write("TW_Config.ini", "[Tracewipe]\r\npzinfo=101\r\n");
    }

    CommandRun privacy(QStringList args)
    {
        // The folder options go before the command name and are the scanner's global ones; the
        // test's own args follow the command.
        return veridonScan(QStringList{"--prefix", prefix.path(), "--data-dir", data.path(),
                                       "--program-dir", program.path(), "privacy"} +
                           args);
    }

    test::FixturePrefix prefix;
    test::TempDir data;
    test::TempDir program;
};

TEST_F(PrivacyCommand, PrintsTheReportAsTextOrJson)
{
    const CommandRun text = privacy({});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6 + 12 + 1) << text.out.toStdString(); // header, traces, last newline
    EXPECT_EQ(lines[0], "Privacy Analysis Report");
    EXPECT_EQ(lines[1], "Total: 12 items to be removed");
    EXPECT_EQ(lines[3], "Total: 0 Byte files to be removed");
    // The typed address is at index 6, and the first history file comes right after it with its
    // size in bytes.
    EXPECT_EQ(lines[6], kTypedUrl);
    EXPECT_EQ(lines[7], kHistory + "\\00.txt   1 bytes");
    EXPECT_EQ(lines.last(), QString());
    EXPECT_TRUE(text.err.isEmpty()) << text.err.toStdString(); // no progress off a terminal

    const CommandRun json = privacy({"--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject object = parseObject(json.out);
    EXPECT_EQ(object.value("result").toInt(-1), 12);
    // The JSON report carries the same lines as the text output, minus the empty element that the
    // final newline leaves after split.
    EXPECT_EQ(jsonReport(object), lines.mid(0, lines.size() - 1));

    // A selection given on the line replaces the settings': history alone, 11 traces.
    const CommandRun selected = privacy({"--selection", "001", "--format=json"});
    ASSERT_EQ(selected.exitCode, 0) << selected.err.toStdString();
    const QJsonObject only = parseObject(selected.out);
    // Positions count from the left: the third one is where pzinfo=101 keeps history, and the
    // first one, the typed addresses, is 0 here.
    EXPECT_EQ(only.value("result").toInt(-1), 11);
    EXPECT_FALSE(jsonReport(only).contains(kTypedUrl));

    // An empty selection is accepted and selects nothing; it does not fall back to the settings
    // file.
    const CommandRun nothing = privacy({"--selection", "", "--format", "json"});
    ASSERT_EQ(nothing.exitCode, 0) << nothing.err.toStdString();
    EXPECT_EQ(parseObject(nothing.out).value("result").toInt(-1), 0);
}

TEST_F(PrivacyCommand, ErrorsEndWithStatusTwo)
{
    // An unsupported format, a stray positional argument, and --selection without a value are each
    // usage errors that write only to stderr.
    const QStringList cases[] = {
        {"--format", "tsv"},
        {"extra"},
        {"--selection"},
    };
    for (const QStringList& args : cases) {
        const CommandRun run = privacy(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_TRUE(run.out.isEmpty());
    }
    // A prefix folder that does not exist is also status 2 for this command.
    const CommandRun missing =
        veridonScan({"--prefix", prefix.path() + "/missing", "--data-dir", data.path(), "privacy"});
    EXPECT_EQ(missing.exitCode, 2);
}

TEST(PrivacyCommandOnWine, ReportsTheTracesOfARealPrefix)
{
    if (!test::RealWinePrefix::wineInstalled())
        GTEST_SKIP() << "wine is not installed";
    const test::RealWinePrefix wine;
    ASSERT_TRUE(wine.isReady());
    // A typed address, written by Wine's own reg.exe.
    ASSERT_EQ(wine.runWine({"reg", "add", "HKCU\\Software\\Microsoft\\Internet Explorer\\TypedURLs",
                            "/v", "url1", "/d", "http://typed.example/", "/f"}),
              0);
    // Stopping the Wine server makes it write the added key to the prefix's registry files, which
    // the scanner reads directly.
    wine.stopServer();

    // Browser profiles where this prefix keeps its users' application data.
    const auto environment = Environment::open(wine.path());
    // Environment is used here to find the roaming and local application data folders of this
    // prefix, so the browser profiles are placed under them.
    const QString appData = environment->shellFolders().specialFolder(Csidl::AppData);
    const QString localAppData = environment->shellFolders().specialFolder(Csidl::LocalAppData);
    ASSERT_FALSE(appData.isEmpty());
    ASSERT_FALSE(localAppData.isEmpty());
    const QString firefox = environment->files().toHostPath(appData + "\\Mozilla\\Firefox");
    QDir().mkpath(firefox + "/Profiles/q1w2.default");
    QFile ini(firefox + "/profiles.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // profiles.ini points at the profile folder relative to the Firefox folder (IsRelative=1),
    // with CRLF line ends.
    ini.write("[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/q1w2.default\r\n");
    ini.close();
    test::writeCookieDatabase(test::CookieBrowser::Firefox,
                              firefox + "/Profiles/q1w2.default/cookies.sqlite",
                              {".example.org", "login.example.org"});
    const QString chrome =
        environment->files().toHostPath(localAppData + "\\Google\\Chrome\\User Data\\Default");
    QDir().mkpath(chrome);
    test::writeCookieDatabase(test::CookieBrowser::Chrome, chrome + "/Cookies", {".example.net"});

    test::TempDir data;
    test::TempDir program;
    // Builds 42 positions, all off except 0, 6 and 11. Position 0 is the typed addresses, and the
    // other two bring in the cookie traces that the expected list shows.
    QString selection(42, QLatin1Char('0'));
    selection[0] = selection[6] = selection[11] = QLatin1Char('1');
    const CommandRun run =
        veridonScan({"--prefix", wine.path(), "--data-dir", data.path(), "--program-dir",
                     program.path(), "privacy", "--selection", selection, "--format", "json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList report = jsonReport(parseObject(run.out));
    const QString rule(90, QLatin1Char('-'));
    // Detail lines start after the second 90-dash rule, so the second search begins one past the
    // first rule's index.
    const QStringList details = report.mid(report.indexOf(rule, report.indexOf(rule) + 1) + 1);
    // Cookie hosts are listed without their leading dot, with Firefox's entries before Chrome's.
    EXPECT_EQ(details, QStringList({kTypedUrl, "FireFox 3 Cookie: example.org",
                                    "FireFox 3 Cookie: login.example.org",
                                    "Google Chrome Cookie: example.net"}))
        << run.out.toStdString();
}

} // namespace
