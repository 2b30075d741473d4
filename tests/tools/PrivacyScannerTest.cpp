#include "platform/Environment.h"
#include "platform/posix/ProcProcessTable.h"
#include "support/CookieDatabaseWriter.h"
#include "support/FixturePrefix.h"
#include "support/ProcFixture.h"
#include "support/UrlCacheWriter.h"
#include "tools/PrivacyAnalysis.h"
#include "tools/PrivacyProgress.h"
#include "tools/TPrivacyScanner.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;

namespace {

const QString kProfile = QStringLiteral("C:\\users\\ann");
const QString kRoaming = kProfile + QStringLiteral("\\AppData\\Roaming");
const QString kLocal = kProfile + QStringLiteral("\\AppData\\Local");
const QString kHistory = kLocal + QStringLiteral("\\Microsoft\\Windows\\History");
const QString kCache = kLocal + QStringLiteral("\\Microsoft\\Windows\\INetCache");
const QString kCookies = kLocal + QStringLiteral("\\Microsoft\\Windows\\INetCookies");
const QString kRecent = kRoaming + QStringLiteral("\\Microsoft\\Windows\\Recent");
const QString kHkcu = QStringLiteral("HKEY_CURRENT_USER");
const QString kRule = QString(90, QLatin1Char('-'));
const QString kMarked = QStringLiteral("Marked for deletion when you restart computer: ");
const QString kFirefoxNote =
    QStringLiteral("Note: Cannot erase privacy of Firefox while it is running.");

constexpr quint32 kFirstPid = 6000000; // above any real pid

QString selectionOf(std::initializer_list<int> positions)
{
    QString selection(42, QLatin1Char('0'));
    for (int position : positions)
        selection[position - 1] = QLatin1Char('1');
    return selection;
}

QByteArray bytes(int size)
{
    return QByteArray(size, 'x');
}

test::FakeProcess windowsProcess(quint32 pid, const QString& image, const QStringList& maps = {})
{
    return {pid, 'S', {}, {image}, {}, maps};
}

struct Analysis
{
    int result = 0;
    QStringList memo;

    // The lines after the header (title, total, [note], rule, size, details, rule).
    QStringList details() const
    {
        const qsizetype second = memo.indexOf(kRule, memo.indexOf(kRule) + 1);
        return second < 0 ? QStringList() : memo.mid(second + 1);
    }
};

class PrivacyScan : public ::testing::Test
{
protected:
    void SetUp() override { prefix.addStandardLayout(QStringLiteral("ann")); }

    Analysis analyze(const QString& selection, PrivacyProgress* progress = nullptr)
    {
        if (!scanner) {
            environment = prefix.open();
            environment->setProcesses(
                std::make_unique<ProcProcessTable>(test::writeProcTree(procDir, processes)));
            scanner =
                std::make_unique<TPrivacyScanner>(*environment, data.path(), privacyReportTexts());
            scanner->setPacing(false);
        }
        Analysis analysis;
        analysis.result = scanner->Analyze(selection, analysis.memo, progress);
        return analysis;
    }

    void makeFifo(const QString& windowsPath)
    {
        const QString host = prefix.hostPath(windowsPath);
        prefix.addFolder(windowsPath.section(QLatin1Char('\\'), 0, -2));
        ASSERT_EQ(::mkfifo(QFile::encodeName(host).constData(), 0600), 0);
    }

    void link(const QString& windowsPath, const QString& target)
    {
        prefix.addFolder(windowsPath.section(QLatin1Char('\\'), 0, -2));
        ASSERT_TRUE(QFile::link(target, prefix.hostPath(windowsPath)));
    }

    test::FixturePrefix prefix;
    test::TempDir data;    // the data folder with TW_Config.ini
    test::TempDir outside; // a host folder outside the prefix
    test::TempDir procDir;
    std::vector<test::FakeProcess> processes;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<TPrivacyScanner> scanner;
};

TEST_F(PrivacyScan, WalksFoldersAndMarksIndexFilesForRestart)
{
    prefix.addFile(kHistory + "\\a.txt", bytes(1024));
    prefix.addFile(kHistory + "\\d.txt", bytes(0));
    prefix.addFile(kHistory + "\\e.txt", bytes(1));
    prefix.addFile(kHistory + "\\Sub\\b.txt", bytes(1536));
    prefix.addFile(kHistory + "\\Sub\\Deeper\\c.txt", bytes(1536 * 1024));
    outside.write("secret.txt", bytes(10));
    link(kHistory + "\\Linked", outside.path());
    makeFifo(kHistory + "\\pipe");
    prefix.addFile(kCache + "\\Content.IE5\\ABCD1234\\INDEX.DAT", bytes(200));
    prefix.addFile(kCache + "\\Content.IE5\\ABCD1234\\page.htm", bytes(7));
    prefix.addFile(kCache + "\\Content.IE5\\index.dat", bytes(100));
    prefix.addFile(kCookies + "\\index.dat", bytes(50));
    prefix.addFile(kCookies + "\\ann@site[1].txt", bytes(9));
    prefix.addFile(kRecent + "\\doc.lnk", bytes(300));
    prefix.addFolder(kRecent + "\\Folder");
    link(kRecent + "\\Outside", outside.path());
    prefix.addRegistryText(R"(
[HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\RecentDocs]
"MRUListEx"=hex:00,00,00,00,ff,ff,ff,ff
[HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\RecentDocs\.txt]
"0"=hex:61,00
"MRUListEx"=hex:00,00,00,00
)");

    const Analysis analysis = analyze(selectionOf({3, 4, 24}));

    const QString recentDocs =
        kHkcu + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs";
    const QStringList expected = {
        "Privacy Analysis Report",
        "Total: 11 items to be removed", // 14 entries, 3 of them marked
        kRule,
        "Total: 1.50 MB files to be removed",
        "Details of items to be removed.",
        kRule,
        kHistory + "\\a.txt   1024 bytes",
        kHistory + "\\d.txt   0 bytes",
        kHistory + "\\e.txt   1 bytes",
        kHistory + "\\Sub\\b.txt   1.50 KB",
        kHistory + "\\Sub\\Deeper\\c.txt   1.50 M",
        kMarked + kCache + "\\Content.IE5\\ABCD1234\\INDEX.DAT   200 bytes",
        kMarked + kCache + "\\Content.IE5\\index.dat   100 bytes",
        kMarked + kCookies + "\\index.dat   50 bytes",
        kRecent + "\\doc.lnk   300 bytes",
        kRecent + "\\Folder   0 bytes",
        kRecent + "\\Outside   0 bytes",
        recentDocs + "\\MRUListEx",
        recentDocs + "\\.txt\\0",
        recentDocs + "\\.txt\\MRUListEx",
    };
    EXPECT_EQ(analysis.memo, expected);
    EXPECT_EQ(analysis.result, 11);
}

TEST_F(PrivacyScan, CountsRegistryTracesOfEveryKind)
{
    prefix.addRegistryText(R"(
[HKCU\Software\Microsoft\Internet Explorer\TypedURLs]
"url1"="http://a.example/"
"url2"=str(2):"%TEMP%\\x"
"url3"=dword:00000001
[HKCU\Software\Microsoft\Internet Explorer\IntelliForms]
"FormData"=hex:01,02
[HKCU\Software\Microsoft\Internet Explorer\IntelliForms\Storage2]
"abc"=hex:00
"def"="x"
[HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\RunMRU]
"a"="cmd\\1"
"MRUList"="a"
"b"=dword:00000002
[HKCU\Software\Microsoft\Office\12.0\Word\File MRU]
[HKCU\Software\Microsoft\Office\12.0\Common\Open Find\Microsoft Office InfoPath\Settings\Save As\File Name ]
[HKCU\Software\Microsoft\Office\12.0\Common\Open Find\Microsoft Office Publisher\Settings\Save As\File Name ]
[HKCU\Software\Microsoft\Office\12.0\Access\Settings]
"MRU1"="C:\\db.mdb"
[HKCU\Software\WinRAR\ArcHistory]
[HKCU\Software\WinRAR\General]
"LastFolder"="C:\\x"
[HKCU\Software\7-Zip\Compression\ArcHistory]
[HKCU\Software\7-Zip\FM]
"CopyHistory"=hex:00
)");
    prefix.addFile(kRoaming + "\\Microsoft\\Office\\Recent\\Report.doc.LNK", bytes(10));

    const Analysis analysis = analyze(selectionOf({1, 6, 25, 26, 40, 42}));

    const QString office = kHkcu + "\\Software\\Microsoft\\Office\\12.0";
    const QStringList expected = {
        // string values only
        kHkcu + "\\Software\\Microsoft\\Internet Explorer\\TypedURLs\\url1",
        // values of the key and of its subkeys, any type
        kHkcu + "\\Software\\Microsoft\\Internet Explorer\\IntelliForms\\FormData",
        kHkcu + "\\Software\\Microsoft\\Internet Explorer\\IntelliForms\\Storage2\\abc",
        kHkcu + "\\Software\\Microsoft\\Internet Explorer\\IntelliForms\\Storage2\\def",
        kHkcu + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU\\a",
        kHkcu + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU\\MRUList",
        // an application: its walk, then whole keys and single values in catalogue order;
        // the key that ends in a blank is found only with its blank
        kRoaming + "\\Microsoft\\Office\\Recent\\Report.doc.LNK   10 bytes",
        office + "\\Word\\File MRU",
        office + "\\Common\\Open Find\\Microsoft Office InfoPath\\Settings\\Save As\\File Name ",
        office + "\\Access\\Settings\\MRU1",
        kHkcu + "\\Software\\WinRAR\\ArcHistory",
        kHkcu + "\\Software\\WinRAR\\General\\LastFolder",
        // key paths as the catalogue writes them, found whatever their letter case
        kHkcu + "\\SOFTWARE\\7-ZIP\\Compression\\ArcHistory",
        kHkcu + "\\Software\\7-Zip\\FM\\CopyHistory",
    };
    EXPECT_EQ(analysis.details(), expected);
    EXPECT_EQ(analysis.memo.value(1), "Total: 14 items to be removed");
    EXPECT_EQ(analysis.memo.value(3), "Total: 0 Byte files to be removed");
    EXPECT_EQ(analysis.result, 14);
}

struct BrowserCase
{
    const char* name;
    bool running;
    bool locked;
};

class FirefoxProfile : public PrivacyScan, public ::testing::WithParamInterface<BrowserCase>
{
};

TEST_P(FirefoxProfile, CountsItsFilesAndCookieHostsAndHoldsBackWhileFirefoxRuns)
{
    const BrowserCase& c = GetParam();
    const QString firefox = kRoaming + "\\Mozilla\\Firefox";
    prefix.addFile(firefox + "\\profiles.ini",
                   "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\n"
                   "IsRelative=1\r\nPath=Profiles/abcd.default\r\n");
    const QString profile = firefox + "\\Profiles\\abcd.default";
    const QString cache = kLocal + "\\Mozilla\\Firefox\\Profiles\\abcd.default";
    prefix.addFile(profile + "\\cookies.txt", bytes(20));
    test::writeCookieDatabase(test::CookieBrowser::Firefox,
                              prefix.addFile(profile + "\\cookies.sqlite"),
                              {".example.com", "www.example.com", ".example.com"});
    const QString downloads = prefix.addFile(profile + "\\downloads.rdf", bytes(30));
    prefix.addFile(profile + "\\downloads.sqlite", bytes(40));
    prefix.addFile(profile + "\\history.dat", bytes(50));
    prefix.addFile(profile + "\\places.sqlite", bytes(60));
    prefix.addFile(profile + "\\formhistory.dat", bytes(70));
    prefix.addFile(profile + "\\formhistory.sqlite", bytes(80));
    prefix.addFile(cache + "\\Cache\\0A1B", bytes(90));
    prefix.addFile(cache + "\\OfflineCache\\index.sqlite", bytes(100));
    if (c.running)
        processes.push_back(
            windowsProcess(kFirstPid + 1, "C:\\Program Files\\Mozilla\\firefox.exe"));
    if (c.locked) // another program holds the file open
        processes.push_back(windowsProcess(
            kFirstPid + 2, "C:\\tools\\holder.exe",
            {test::mapsLine(0x10000, 0x11000, QFileInfo(downloads).canonicalFilePath())}));

    const Analysis analysis = analyze(selectionOf({7, 8, 9, 10, 11}));

    QStringList expected = {
        profile + "\\cookies.txt   20 bytes",
        "FireFox 3 Cookie: example.com",
        "FireFox 3 Cookie: www.example.com",
    };
    if (!c.locked)
        expected << profile + "\\downloads.rdf   30 bytes";
    if (!c.running)
        expected << profile + "\\downloads.sqlite   40 bytes";
    expected << profile + "\\history.dat   50 bytes" << profile + "\\formhistory.dat   70 bytes";
    if (!c.running)
        expected << profile + "\\formhistory.sqlite   80 bytes"
                 << cache + "\\Cache\\0A1B   90 bytes"
                 << cache + "\\OfflineCache\\index.sqlite   100 bytes";
    EXPECT_EQ(analysis.details(), expected);
    EXPECT_EQ(scanner->firefoxRunning(), c.running);
    EXPECT_EQ(analysis.memo.value(2), c.running ? kFirefoxNote : kRule);
    // The database with its hosts counts once.
    EXPECT_EQ(analysis.memo.value(1),
              QStringLiteral("Total: %1 items to be removed").arg(expected.size() - 1));

    const std::vector<RecordedDatabase> databases = scanner->databases();
    ASSERT_EQ(databases.size(), 2u);
    EXPECT_EQ(databases[0].path, profile + "\\cookies.sqlite");
    EXPECT_EQ(databases[0].kind, TraceDatabase::FirefoxCookies);
    EXPECT_EQ(databases[1].path, profile + "\\places.sqlite");
    EXPECT_EQ(databases[1].kind, TraceDatabase::FirefoxHistory);
}

INSTANTIATE_TEST_SUITE_P(States, FirefoxProfile,
                         ::testing::Values(BrowserCase{"idle", false, false},
                                           BrowserCase{"downloadsLocked", false, true},
                                           BrowserCase{"running", true, false},
                                           BrowserCase{"runningAndLocked", true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

class ChromeProfile : public PrivacyScan, public ::testing::WithParamInterface<BrowserCase>
{
};

TEST_P(ChromeProfile, CountsItsFilesAndCookieHostsAndOnlyCookiesWhileChromeRuns)
{
    const BrowserCase& c = GetParam();
    const QString profile = kLocal + "\\Google\\Chrome\\User Data\\Default";
    test::writeCookieDatabase(test::CookieBrowser::Chrome, prefix.addFile(profile + "\\Cookies"),
                              {"accounts.example", ".ads.example", "accounts.example"});
    prefix.addFile(profile + "\\History", bytes(10));
    prefix.addFile(profile + "\\Archived History", bytes(20));
    prefix.addFile(profile + "\\History Index 2010-01", bytes(30));
    prefix.addFile(profile + "\\history index 2010-02-journal", bytes(40));
    prefix.addFile(profile + "\\Web Data", bytes(50));
    prefix.addFile(profile + "\\Current Session", bytes(5));
    prefix.addFile(profile + "\\Cache\\data_0", bytes(60));
    prefix.addFile(profile + "\\Cache\\f_000001", bytes(70));
    // Firefox runs too, but no Firefox item is selected: no note.
    processes.push_back(windowsProcess(kFirstPid + 1, "C:\\Program Files\\Mozilla\\FIREFOX.EXE"));
    if (c.running)
        processes.push_back(windowsProcess(kFirstPid + 2, "C:\\Program Files\\Google\\chrome.exe"));

    const Analysis analysis = analyze(selectionOf({12, 13, 14, 15, 16}));

    QStringList expected = {"Google Chrome Cookie: ads.example",
                            "Google Chrome Cookie: accounts.example"};
    if (!c.running)
        expected << profile + "\\Archived History   20 bytes"
                 << profile + "\\History Index 2010-01   30 bytes"
                 << profile + "\\history index 2010-02-journal   40 bytes"
                 << profile + "\\Cache\\data_0   60 bytes"
                 << profile + "\\Cache\\f_000001   70 bytes";
    EXPECT_EQ(analysis.details(), expected);
    EXPECT_EQ(scanner->chromeRunning(), c.running);
    EXPECT_FALSE(scanner->firefoxRunning());
    EXPECT_EQ(analysis.memo.value(2), kRule);

    std::vector<std::pair<QString, TraceDatabase>> expectedDatabases = {
        {profile + "\\Cookies", TraceDatabase::ChromeCookies}};
    if (!c.running)
        expectedDatabases.insert(expectedDatabases.end(),
                                 {{profile + "\\History", TraceDatabase::ChromeDownloadHistory},
                                  {profile + "\\History", TraceDatabase::ChromeHistory},
                                  {profile + "\\Bookmarks", TraceDatabase::ChromeBookmarks},
                                  {profile + "\\Thumbnails", TraceDatabase::ChromeThumbnails},
                                  {profile + "\\Web Data", TraceDatabase::ChromeWebData}});
    std::vector<std::pair<QString, TraceDatabase>> databases;
    for (const RecordedDatabase& database : scanner->databases())
        databases.emplace_back(database.path, database.kind);
    EXPECT_EQ(databases, expectedDatabases);
}

INSTANTIATE_TEST_SUITE_P(States, ChromeProfile,
                         ::testing::Values(BrowserCase{"idle", false, false},
                                           BrowserCase{"running", true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PrivacyScan, InternetExplorerCookiesSkipTheKeepListReadAtEachAnalysis)
{
    test::CacheIndexPlan plan;
    plan.records = {{"Cookie:ann@keep.example/", "ANN@KEEP[1].txt", 0x00100000, 100},
                    {"Cookie:ann@ads.example/", "ANN@ADS[1].txt", 0x00100000, 1023},
                    {"Cookie:ann@big.example/", "ANN@BIG[1].txt", 0x00100000, 1536},
                    {"http://x.example/", "", 0x00000001, 5}};
    prefix.addFile(kCookies + "\\index.dat", test::writeCacheIndex(plan).bytes);
    // Only the text before "=" names a host; a line without "=" names none.
    data.write("TW_Config.ini", "[Tracewipe]\r\npzinfo=01\r\n[Cookie]\r\nkeep.example/=1\r\n"
                                "ads.example/\r\n");

    const Analysis first = analyze(selectionOf({2}));
    EXPECT_EQ(first.details(), QStringList({kCookies + "\\ANN@ADS[1].txt   1023 Byte",
                                            kCookies + "\\ANN@BIG[1].txt   1.50 KB"}));
    EXPECT_EQ(first.memo.value(3), "Total: 2.50 KB files to be removed");
    EXPECT_EQ(scanner->cookieAddresses(),
              QStringList({"Cookie:ann@ads.example/", "Cookie:ann@big.example/"}));

    // The same scanner again, with the keep list emptied: a fresh count.
    data.write("TW_Config.ini", "[Cookie]\r\n");
    const Analysis second = analyze(selectionOf({2}));
    EXPECT_EQ(second.details(), QStringList({kCookies + "\\ANN@KEEP[1].txt   100 Byte",
                                             kCookies + "\\ANN@ADS[1].txt   1023 Byte",
                                             kCookies + "\\ANN@BIG[1].txt   1.50 KB"}));
    EXPECT_EQ(second.memo.value(1), "Total: 3 items to be removed");
}

struct ThresholdCase
{
    const char* name;
    const char* selection;
    int files;
    int result;
    qsizetype listed;
};

class ResultRule : public PrivacyScan, public ::testing::WithParamInterface<ThresholdCase>
{
};

TEST_P(ResultRule, IsTheCountOnlyAboveTenAndSelectionEndsWhereItsTextEnds)
{
    const ThresholdCase& c = GetParam();
    for (int i = 0; i < c.files; ++i)
        prefix.addFile(kHistory + QStringLiteral("\\%1.txt").arg(i, 2, 10, QLatin1Char('0')));

    const Analysis analysis = analyze(QString::fromLatin1(c.selection));

    EXPECT_EQ(analysis.result, c.result);
    EXPECT_EQ(analysis.details().size(), c.listed);
    EXPECT_EQ(analysis.memo.value(1),
              QStringLiteral("Total: %1 items to be removed").arg(c.listed));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultRule,
                         ::testing::Values(
                             // ten found: all listed, yet no problem reported
                             ThresholdCase{"ten", "001", 10, 0, 10},
                             // any character but "1" leaves its item out
                             ThresholdCase{"eleven", "xy1", 11, 11, 11},
                             // position 3 lies beyond the text
                             ThresholdCase{"shortText", "00", 11, 0, 0},
                             // position 4 selected, with nothing to find
                             ThresholdCase{"emptyItem", "0011", 11, 11, 11}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PrivacyScan, NeverLeavesThePrefixThroughLinkedFoldersNorWaitsOnPipes)
{
    // Wine links user folders to the host's home; here every road out is a link.
    outside.write("recent/doc.lnk", bytes(10));
    outside.write("profiles/abcd.default/cookies.txt", bytes(10));
    outside.write("opera/profile/cookies4.dat", bytes(10));
    test::writeCookieDatabase(test::CookieBrowser::Firefox,
                              outside.write("profiles/abcd.default/cookies.sqlite", {}),
                              {"host.example"});
    link(kRecent, outside.file("recent"));
    prefix.addFile(kRoaming + "\\Mozilla\\Firefox\\profiles.ini",
                   "[Profile0]\r\nPath=Profiles/abcd.default\r\n");
    link(kRoaming + "\\Mozilla\\Firefox\\Profiles", outside.file("profiles"));
    prefix.addFolder(kRoaming + "\\Opera\\Earlier");
    link(kRoaming + "\\Opera\\Opera", outside.file("opera"));
    // A pipe where the cookie database belongs: noted, never waited on.
    const QString chrome = kLocal + "\\Google\\Chrome\\User Data\\Default";
    makeFifo(chrome + "\\Cookies");
    prefix.addFile(chrome + "\\History Index 2010-01", bytes(5));

    const Analysis analysis = analyze(selectionOf({7, 8, 9, 10, 11, 12, 14, 17, 24}));

    EXPECT_EQ(analysis.details(), QStringList({chrome + "\\History Index 2010-01   5 bytes"}));
    const std::vector<RecordedDatabase> databases = scanner->databases();
    ASSERT_EQ(databases.size(), 1u);
    EXPECT_EQ(databases.front().path, chrome + "\\Cookies");
}

// Stops the scanner once it shows the History folder.
class StoppingProgress : public PrivacyProgress
{
public:
    explicit StoppingProgress(TPrivacyScanner*& scanner) : m_scanner(scanner) {}
    void showItem(const QString& text) override
    {
        shown << text;
        if (text == kHistory)
            m_scanner->Stop();
    }
    void setPosition(int position) override { positions << position; }

    QStringList shown;
    QList<int> positions;

private:
    TPrivacyScanner*& m_scanner;
};

TEST_F(PrivacyScan, StopEndsTheAnalysisAndTheReportShowsWhatWasFound)
{
    prefix.addRegistryText(R"(
[HKCU\Software\Microsoft\Internet Explorer\TypedURLs]
"url1"="http://a.example/"
)");
    prefix.addFile(kHistory + "\\a.txt", bytes(3));
    prefix.addFile(kRecent + "\\doc.lnk", bytes(3));
    TPrivacyScanner* running = nullptr;
    StoppingProgress progress(running);
    environment = prefix.open();
    environment->setProcesses(std::make_unique<ProcProcessTable>(test::writeProcTree(procDir, {})));
    scanner = std::make_unique<TPrivacyScanner>(*environment, data.path(), privacyReportTexts());
    running = scanner.get();

    const Analysis analysis = analyze(selectionOf({1, 3, 24}), &progress);

    EXPECT_EQ(analysis.details(),
              QStringList({kHkcu + "\\Software\\Microsoft\\Internet Explorer\\TypedURLs\\url1"}));
    EXPECT_EQ(progress.shown.value(0), QString()); // the label is emptied first
    EXPECT_FALSE(progress.shown.contains(kRecent));
    // The bar still moves through every position, then to the end.
    ASSERT_EQ(progress.positions.size(), 44);
    EXPECT_EQ(progress.positions[0], 0);
    EXPECT_EQ(progress.positions[42], 84);
    EXPECT_EQ(progress.positions[43], 100);
}

} // namespace
