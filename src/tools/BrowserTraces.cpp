/*
 * Holds the item handlers for the browsers and for Windows. Each handler resolves its folders
 * through GetFolder kinds, compares the item name against its known names and hands paths and
 * registry keys to the shared TraceTally, which counts files, walks folders, counts registry
 * values, reads cookie hosts and records browser databases. Firefox's profile comes from
 * profiles.ini, Chrome's is the fixed "Default" profile and Opera's is the last entry of its
 * folder. The running flags in the context make the Firefox and Chrome handlers skip files the
 * browser would hold open.
 */
#include "tools/BrowserTraces.h"

#include "platform/Environment.h"
#include "platform/TAppFrame.h"
#include "store/CookieHosts.h"
#include "store/TExtIniFile.h"
#include "tools/TraceTally.h"

#include <optional>

namespace veridon {
namespace {

// GetFolder kinds.
constexpr int kInternetCache = 3;
constexpr int kCookies = 4;
constexpr int kHistory = 5;
constexpr int kRecent = 6;
constexpr int kAppData = 12;
constexpr int kLocalAppData = 13;

// The size limit handed to readFile for profiles.ini, 1 MiB.
constexpr quint64 kMaxProfilesIni = 1024 * 1024;

// A path below `base`; empty when the environment has no such base folder.
QString under(const QString& base, const QString& relative)
{
    // An empty base gives an empty path, so callers can test the result with isEmpty instead of
    // checking each base themselves.
    return base.isEmpty() ? QString() : base + relative;
}

QString under(const QString& base, const char* relative)
{
    return under(base, QString::fromLatin1(relative));
}

bool is(const QString& item, const char* name)
{
    return item == QLatin1String(name);
}

// `reader` fills `hosts` from the database through the environment's file system, and the tally
// counts them under `prefix`, which names the browser in the report. Nothing is read when the
// database is not readable.
void readCookieHosts(TraceTally& tally, void (*reader)(QString&, const FileSystem&, const QString&),
                     const QString& database, const QString& prefix)
{
    if (!tally.isReadable(database))
        return;
    QString hosts;
    reader(hosts, tally.environment().files(), database);
    tally.countCookieHosts(hosts, prefix);
}

struct FirefoxFolders
{
    QString profile; // in the application data folder
    QString cache;   // the same relative path in the local application data folder
};

std::optional<FirefoxFolders> firefoxFolders(const TraceContext& context)
{
    const QString appData = context.folders.GetFolder(kAppData);
    const QString firefox = under(appData, "\\Mozilla\\Firefox");
    // Both the Mozilla folder and the Firefox folder below it must exist.
    if (!context.tally.folderExists(under(appData, "\\Mozilla")) ||
        !context.tally.folderExists(firefox))
        return std::nullopt;
    const QString profiles = firefox + QStringLiteral("\\profiles.ini");
    if (!context.tally.isReadable(profiles))
        return std::nullopt;
    const std::optional<QByteArray> bytes =
        context.tally.environment().files().readFile(profiles, kMaxProfilesIni);
    if (!bytes)
        return std::nullopt;
    TExtIniFile ini;
    ini.loadFromBytes(*bytes);
    // Only the first profile's Path is used; other profiles in the file are ignored, and a missing
    // or empty Path means no Firefox folders.
    QString relative = ini.readString(QStringLiteral("Profile0"), QStringLiteral("Path"));
    if (relative.isEmpty())
        return std::nullopt;
    // E.g. "Profiles/abc.default" becomes "\Mozilla\Firefox\Profiles\abc.default".
    relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
    relative.prepend(QStringLiteral("\\Mozilla\\Firefox\\"));
    // The cache uses the same relative path below the local application data folder; it is empty
    // when that folder is unknown, which scanFirefox tests before walking it.
    return FirefoxFolders{appData + relative,
                          under(context.folders.GetFolder(kLocalAppData), relative)};
}

} // namespace

void scanInternetExplorer(TraceContext& context, const QString& item)
{
    TraceTally& tally = context.tally;
    if (tally.stopRequested())
        return;
    // is() compares exactly and case-sensitively, so item names must match the table in
    // PrivacyItems letter for letter.
    if (is(item, "IEUrl")) {
        const QString key = QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\TypedURLs");
        tally.showItem(key);
        tally.countValues(key, {.stringsOnly = true});
    } else if (is(item, "Cookies")) {
        tally.showItem(context.folders.GetFolder(kCookies));
        tally.countUrlCacheCookies(context.cookieKeepList);
    } else if (is(item, "History")) {
        const QString history = context.folders.GetFolder(kHistory);
        tally.showItem(history);
        tally.walkRecursive(history);
    } else if (is(item, "Index.dat")) {
        const QString cache = context.folders.GetFolder(kInternetCache);
        tally.showItem(cache);
        // Index files are walked in both the cache and the cookie folders, though only the cache
        // folder is shown.
        tally.walkIndexDat(cache);
        tally.walkIndexDat(context.folders.GetFolder(kCookies));
    } else if (is(item, "AutoFormHistory") || is(item, "AutoPassHistory")) {
        // AutoFormHistory takes the Protected Storage key, and AutoPassHistory takes the
        // IntelliForms key.
        const QString key =
            is(item, "AutoFormHistory")
                ? QStringLiteral("\\Software\\Microsoft\\Protected Storage System Provider")
                : QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\IntelliForms");
        tally.showItem(key);
        tally.countValues(key, {.subkeys = true});
    }
}

void scanFirefox(TraceContext& context, const QString& item)
{
    TraceTally& tally = context.tally;
    if (tally.stopRequested())
        return;
    // profiles.ini is read again for each Firefox item; any failure to find the profile ends the
    // item silently.
    const std::optional<FirefoxFolders> folders = firefoxFolders(context);
    if (!folders)
        return;
    const QString& profile = folders->profile;
    // The profile is shown before the item name is checked, so even an unknown name shows it.
    tally.showItem(profile);
    const auto file = [&profile](const char* name) {
        return profile + QLatin1Char('\\') + QLatin1String(name);
    };
    // cookies.txt is counted regardless, while cookies.sqlite is recorded and has its hosts read
    // only when it exists.
    if (is(item, "Cookie")) {
        tally.countFile(file("cookies.txt"));
        const QString database = file("cookies.sqlite");
        if (tally.fileExists(database)) {
            tally.recordDatabase(database, TraceDatabase::FirefoxCookies);
            readCookieHosts(tally, ScanMozCk, database, QStringLiteral("FireFox 3 Cookie: "));
        }
    } else if (is(item, "Download History")) {
        // The older files are counted unless locked; the SQLite file is counted only when Firefox
        // is not running.
        tally.countFileUnlessLocked(file("downloads.rdf"));
        if (!context.firefoxRunning)
            tally.countFile(file("downloads.sqlite"));
    } else if (is(item, "History")) {
        tally.countFileUnlessLocked(file("history.dat"));
        // places.sqlite is recorded as a database but not counted as a file.
        if (tally.fileExists(file("places.sqlite")))
            tally.recordDatabase(file("places.sqlite"), TraceDatabase::FirefoxHistory);
    } else if (is(item, "Saved Form")) {
        tally.countFileUnlessLocked(file("formhistory.dat"));
        if (!context.firefoxRunning)
            tally.countFile(file("formhistory.sqlite"));
    } else if (is(item, "Cache")) {
        // With Firefox running or no local application data folder, the cache is left alone.
        if (context.firefoxRunning || folders->cache.isEmpty())
            return;
        tally.walkOneLevel(folders->cache + QStringLiteral("\\Cache"));
        tally.walkOneLevel(folders->cache + QStringLiteral("\\OfflineCache"));
    }
}

void scanChrome(TraceContext& context, const QString& item)
{
    TraceTally& tally = context.tally;
    if (tally.stopRequested())
        return;
    // Only the "Default" profile below the local application data folder is examined.
    const QString profile =
        under(context.folders.GetFolder(kLocalAppData), "\\Google\\Chrome\\User Data\\Default");
    if (!tally.folderExists(profile))
        return;
    tally.showItem(profile);
    const auto file = [&profile](const char* name) {
        return profile + QLatin1Char('\\') + QLatin1String(name);
    };
    // Cookies are handled even while Chrome runs, because this branch returns before the running
    // check.
    if (is(item, "Cookie")) {
        const QString database = file("Cookies");
        if (tally.fileExists(database)) {
            tally.recordDatabase(database, TraceDatabase::ChromeCookies);
            readCookieHosts(tally, ScanChromeCk, database,
                            QStringLiteral("Google Chrome Cookie: "));
        }
        return;
    }
    // A running Chrome holds the rest of its profile.
    if (context.chromeRunning)
        return;
    if (is(item, "Download History")) {
        // Download History and History both record the same "History" file, under different
        // database kinds.
        if (tally.fileExists(file("History")))
            tally.recordDatabase(file("History"), TraceDatabase::ChromeDownloadHistory);
    } else if (is(item, "History")) {
        tally.countFile(file("Archived History"));
        tally.walkHistoryIndex(profile);
        if (tally.fileExists(file("History"))) {
            tally.recordDatabase(file("History"), TraceDatabase::ChromeHistory);
            // Bookmarks and Thumbnails are recorded without their own existence checks, only when
            // History exists.
            tally.recordDatabase(file("Bookmarks"), TraceDatabase::ChromeBookmarks);
            tally.recordDatabase(file("Thumbnails"), TraceDatabase::ChromeThumbnails);
        }
    } else if (is(item, "Saved Form")) {
        if (tally.fileExists(file("Web Data")))
            tally.recordDatabase(file("Web Data"), TraceDatabase::ChromeWebData);
    } else if (is(item, "Cache")) {
        tally.walkOneLevel(file("Cache"));
    }
}

void scanOpera(TraceContext& context, const QString& item)
{
    TraceTally& tally = context.tally;
    if (tally.stopRequested())
        return;
    // The profile folder's name is whatever tally.lastEntry returns for the Opera folder; an empty
    // answer ends the item.
    const QString opera = under(context.folders.GetFolder(kAppData), "\\Opera");
    const QString last = tally.lastEntry(opera);
    if (last.isEmpty())
        return;
    // The profile path ends in a backslash, so file names below are appended directly.
    const QString profile = opera + QLatin1Char('\\') + last + QStringLiteral("\\profile\\");
    tally.showItem(profile);
    if (is(item, "Cookie")) {
        tally.countFile(profile + QStringLiteral("cookies4.dat"));
    } else if (is(item, "History")) {
        // History counts five files, one of them in the sessions subfolder.
        for (const char* name :
             {"global.dat", "opera.dir", "download.dat", "vlink4.dat", "sessions\\autosave.win"})
            tally.countFile(profile + QLatin1String(name));
    } else if (is(item, "Cache")) {
        tally.walkRecursive(profile + QStringLiteral("cache4"));
    }
}

void scanSafari(TraceContext& context, const QString& item)
{
    TraceTally& tally = context.tally;
    if (tally.stopRequested())
        return;
    // The path ends in a backslash so under() can append file names directly; it stays empty when
    // the application data folder is unknown.
    const QString roaming =
        under(context.folders.GetFolder(kAppData), "\\Apple Computer\\Safari\\");
    // Unlike Firefox and Chrome, Safari shows its folder only inside a known branch, so an unknown
    // name shows nothing.
    if (is(item, "Cookie")) {
        tally.showItem(roaming);
        tally.countFile(under(roaming, "Cookies\\Cookies.plist"));
    } else if (is(item, "Cache")) {
        const QString local =
            under(context.folders.GetFolder(kLocalAppData), "\\Apple Computer\\Safari\\");
        tally.showItem(local);
        // The Safari process is checked here rather than through a context flag, and only for
        // Cache.db.
        if (!IsProcessRunning(tally.environment().processes(), QStringLiteral("Safari.exe")))
            tally.countFile(under(local, "Cache.db"));
    } else if (is(item, "History")) {
        tally.showItem(roaming);
        tally.countFile(under(roaming, "History.plist"));
        tally.countFile(under(roaming, "Downloads.plist"));
    } else if (is(item, "SavedForm")) {
        tally.showItem(roaming);
        tally.countFile(under(roaming, "Form Values.plist"));
    }
}

void scanWindows(TraceContext& context, const QString& item)
{
    TraceTally& tally = context.tally;
    if (tally.stopRequested())
        return;
    if (is(item, "Recent")) {
        const QString recent = context.folders.GetFolder(kRecent);
        tally.showItem(recent);
        tally.walkOneLevel(recent);
        // Recent items are counted twice over: the Recent folder one level deep, and the
        // RecentDocs key with its subkeys as registry entries.
        tally.countValues(
            QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs"),
            {.subkeys = true, .registryCount = true});
    } else if (is(item, "StartMenu")) {
        const QString key =
            QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU");
        tally.showItem(key);
        // Only string values of RunMRU are counted, as registry entries.
        tally.countValues(key, {.stringsOnly = true, .registryCount = true});
    }
}

} // namespace veridon
