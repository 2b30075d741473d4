#pragma once

#include "platform/FileSystem.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <vector>

namespace veridon {

class Environment;
class PrivacyProgress;

// Browser databases the analysis notes without counting them: emptying them is
// the trace-wiping program's business.
enum class TraceDatabase
{
    FirefoxHistory,
    FirefoxCookies,
    ChromeCookies,
    ChromeDownloadHistory,
    ChromeHistory,
    ChromeBookmarks,
    ChromeThumbnails,
    ChromeWebData,
};

struct RecordedDatabase
{
    QString path;
    TraceDatabase kind;
};

// How the values of a registry key are counted.
struct ValueRule
{
    bool stringsOnly = false;   // only values of type REG_SZ
    bool subkeys = false;       // also the values of each direct subkey
    bool registryCount = false; // into the registry entry count, not the other one
};

// What one privacy analysis finds, and the ways traces are counted into it.
// Every counted trace adds a report line and an entry path at the same index.
// Paths are Windows paths of the scanned environment. A trace is never read
// through a symbolic link to a folder: Wine links the user's folders to the
// host's home, and the analysis stays inside the environment.
class TraceTally
{
public:
    TraceTally(const Environment& environment, const std::atomic<bool>& stop,
               PrivacyProgress* progress);

    const Environment& environment() const { return m_environment; }
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    // The progress label, cut to 60 characters.
    void showItem(const QString& text) const;

    // A plain file or a folder, reached without a linked folder on the way.
    bool fileExists(const QString& path) const;
    bool folderExists(const QString& path) const;
    // A plain file whose content may be read: as fileExists, and not itself a link.
    bool isReadable(const QString& path) const;
    // The name of the folder's last entry in name order; empty when it has none.
    QString lastEntry(const QString& folder) const;
    // A file that exists but cannot be opened for exclusive reading and writing.
    bool isLocked(const QString& path) const;
    // A file, when it exists, with its size.
    void countFile(const QString& path);
    void countFileUnlessLocked(const QString& path);

    // Folder walks, which stop early when a stop is requested. Entries come in
    // name order; linked folders are never entered.
    // Every file below the folder.
    void walkRecursive(const QString& folder);
    // Every entry of the folder, subfolders included.
    void walkOneLevel(const QString& folder);
    // The files of the folder whose name contains "history index".
    void walkHistoryIndex(const QString& folder);
    // Every file below the folder whose name contains "index.dat"; each is also
    // put on the restart list, for the system keeps them locked.
    void walkIndexDat(const QString& folder);

    // Registry traces under HKEY_CURRENT_USER; key paths begin with "\" and
    // are used exactly as written.
    void countValues(const QString& key, ValueRule rule);
    // The key, when it exists, as one registry entry.
    void countWholeKey(const QString& key);
    // "key|value name": the value, when the key holds it, as one registry entry.
    // The value name is trimmed.
    void countSingleValue(const QString& keyAndValue);

    // The cookies of the environment's URL cache, except those whose host (the
    // source address after its first "@") is on the keep list.
    void countUrlCacheCookies(const QStringList& keepList);
    // The cookie reader's answer for one database ("host;host;"): the database
    // counts once, each host (one leading "." removed) is listed after `prefix`.
    void countCookieHosts(const QString& hosts, const QString& prefix);
    void recordDatabase(const QString& path, TraceDatabase kind);

    std::uint32_t registryEntries() const { return m_registryEntries; }
    std::uint64_t otherEntries() const { return m_otherEntries; }
    std::uint64_t totalSize() const { return m_totalSize; }
    const QStringList& reportLines() const { return m_reportLines; }
    const QStringList& entryPaths() const { return m_entryPaths; }
    const QSet<QString>& restartList() const { return m_restartList; }
    const QStringList& cookieAddresses() const { return m_cookieAddresses; }
    const std::vector<RecordedDatabase>& databases() const { return m_databases; }

private:
    // The folder's entries in name order; the file system lists them in its own.
    std::vector<FileEntry> sortedEntries(const QString& folder) const;

    struct WalkRule
    {
        bool recursive = false;
        bool filesOnly = true;
        QString nameContains; // lower case; empty for every name
        bool restart = false;
    };

    void walk(const QString& folder, const WalkRule& rule);
    void walkFolder(const QString& folder, const WalkRule& rule);
    void countEntry(const QString& path, std::uint64_t size);
    void addLine(const QString& line, const QString& entryPath);
    // Whether the path, or with `withLast` only its folders, passes through a
    // symbolic link to a folder.
    bool throughLinkedFolder(const QString& path, bool withLast) const;

    const Environment& m_environment;
    const FileSystem& m_files;
    const std::atomic<bool>& m_stop;
    PrivacyProgress* m_progress;

    std::uint32_t m_registryEntries = 0;
    std::uint64_t m_otherEntries = 0;
    std::uint64_t m_totalSize = 0;
    QStringList m_reportLines;
    QStringList m_entryPaths;
    QSet<QString> m_restartList;
    QStringList m_cookieAddresses;
    std::vector<RecordedDatabase> m_databases;
};

// A counted file's size as the report shows it: "12 bytes", "1.50 KB", "2.25 M".
QString traceSizeText(std::uint64_t bytes);

} // namespace veridon
