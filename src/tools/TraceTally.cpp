/*
 * Counts the privacy traces one analysis finds: files and folders found by existence checks and
 * sorted walks, registry keys and values under the current user, URL-cache cookies and
 * cookie-reader answers. Each counting method raises one of two counters (registry entries or
 * other entries), adds bytes to the total size where a size is known, and appends a report line
 * and its entry path at the same index. Existence checks refuse any path that passes through a
 * symbolic link to a folder. Walks check the shared stop flag between entries, so a stop cuts an
 * analysis short.
 */
#include "tools/TraceTally.h"

#include "platform/Environment.h"
#include "platform/ExecutableFiles.h"
#include "tools/PrivacyProgress.h"
#include "tools/SizeText.h"

#include <algorithm>

namespace veridon {
namespace {

const QString kCurrentUser = QStringLiteral("HKEY_CURRENT_USER");
const QString kSizeGap = QStringLiteral("   ");
constexpr qsizetype kLabelLength = 60;
constexpr qsizetype kMaxCookieHost = 260;

QString childPath(const QString& folder, const QString& name)
{
    // Joins without doubling the separator: "C:\" + "a" gives "C:\a", and "C:\x" + "a" gives
    // "C:\x\a".
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

bool byName(const FileEntry& a, const FileEntry& b)
{
    // Case-insensitive order first, then a case-sensitive tie-break, so names that differ only in
    // case still sort in a fixed order: "b", "a", "A" sort as "A", "a", "b".
    const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a.name < b.name;
}

} // namespace

QString traceSizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kKilo = 1024;
    constexpr std::uint64_t kMega = kKilo * kKilo;
    // Both thresholds are strict: 1048576 bytes shows as "1024.00 KB", 1024 bytes as "1024 bytes",
    // and 1536 bytes as "1.50 KB".
    if (bytes > kMega)
        return QString::number(double(bytes) / double(kMega), 'f', 2) + QStringLiteral(" M");
    if (bytes > kKilo)
        return QString::number(double(bytes) / double(kKilo), 'f', 2) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

TraceTally::TraceTally(const Environment& environment, const std::atomic<bool>& stop,
                       PrivacyProgress* progress)
    : m_environment(environment), m_files(environment.files()), m_stop(stop), m_progress(progress)
{
}

void TraceTally::showItem(const QString& text) const
{
    if (m_progress)
        m_progress->showItem(text.left(kLabelLength));
}

bool TraceTally::throughLinkedFolder(const QString& path, bool withLast) const
{
    QString normalised = path;
    normalised.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = normalised.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const qsizetype end = withLast ? parts.size() : parts.size() - 1;
    // The first part is the drive, whose own link (dosdevices) is how Wine
    // makes drives at all.
    QString prefix = parts.value(0);
    for (qsizetype i = 1; i < end; ++i) {
        prefix += QLatin1Char('\\') + parts[i];
        const std::optional<FileEntry> entry = m_files.stat(prefix);
        if (!entry)
            return false; // nothing further down exists to be read
        if (entry->isLink && entry->isDirectory())
            return true;
    }
    return false;
}

bool TraceTally::fileExists(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const std::optional<FileEntry> entry = m_files.stat(path);
    // A file that is itself a link still passes here; only linked folders above it disqualify it,
    // and isReadable adds the check on the file itself.
    return entry && !entry->isDirectory() && !throughLinkedFolder(path, false);
}

bool TraceTally::folderExists(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const std::optional<FileEntry> entry = m_files.stat(path);
    // With `withLast` the folder itself must not be a linked folder either.
    return entry && entry->isDirectory() && !throughLinkedFolder(path, true);
}

bool TraceTally::isReadable(const QString& path) const
{
    if (!fileExists(path))
        return false;
    const std::optional<FileEntry> entry = m_files.stat(path);
    return entry && !entry->isLink;
}

QString TraceTally::lastEntry(const QString& folder) const
{
    if (!folderExists(folder))
        return {};
    const std::vector<FileEntry> entries = sortedEntries(folder);
    // Empty both when the folder is missing or unreachable and when it has no entries.
    return entries.empty() ? QString() : entries.back().name;
}

std::vector<FileEntry> TraceTally::sortedEntries(const QString& folder) const
{
    std::vector<FileEntry> entries;
    m_files.list(folder, [&](const FileEntry& entry) {
        entries.push_back(entry);
        // The callback answers false once a stop is requested, so a stopped analysis can get a
        // partial list, still sorted.
        return !stopRequested();
    });
    std::sort(entries.begin(), entries.end(), byName);
    return entries;
}

bool TraceTally::isLocked(const QString& path) const
{
    return IsFileInUse(m_files, m_environment.processes(), path);
}

void TraceTally::countFile(const QString& path)
{
    if (!fileExists(path))
        return;
    // The size comes from a fresh stat, so a file that vanished after the existence check is not
    // counted.
    if (const std::optional<FileEntry> entry = m_files.stat(path))
        countEntry(path, entry->size);
}

void TraceTally::countFileUnlessLocked(const QString& path)
{
    // countFile checks existence again, and a locked file adds nothing.
    if (fileExists(path) && !isLocked(path))
        countFile(path);
}

void TraceTally::walkRecursive(const QString& folder)
{
    // The rule fields in order are: recursive, files only, name filter, restart list.
    walk(folder, {true, true, {}, false});
}

void TraceTally::walkOneLevel(const QString& folder)
{
    walk(folder, {false, false, {}, false});
}

void TraceTally::walkHistoryIndex(const QString& folder)
{
    walk(folder, {false, true, QStringLiteral("history index"), false});
}

void TraceTally::walkIndexDat(const QString& folder)
{
    walk(folder, {true, true, QStringLiteral("index.dat"), true});
}

void TraceTally::walk(const QString& folder, const WalkRule& rule)
{
    // The start folder must exist and be reached without linked folders; below it, walkFolder only
    // skips linked subfolders.
    if (stopRequested() || !folderExists(folder))
        return;
    walkFolder(folder, rule);
}

void TraceTally::walkFolder(const QString& folder, const WalkRule& rule)
{
    for (const FileEntry& entry : sortedEntries(folder)) {
        if (stopRequested())
            return;
        const QString path = childPath(folder, entry.name);
        if (entry.isDirectory()) {
            // A subfolder is walked before its own entry is considered, so a recursive files-only
            // walk counts the files below it and then drops the folder.
            if (rule.recursive && !entry.isLink)
                walkFolder(path, rule);
            if (rule.filesOnly)
                continue;
        }
        // The lowercased name is matched against the lower-case rule text, so "History Index.dat"
        // matches "history index".
        if (!rule.nameContains.isEmpty() && !entry.name.toLower().contains(rule.nameContains))
            continue;
        // In a one-level walk a subfolder is counted too, with whatever size its entry carries.
        countEntry(path, entry.size);
        if (rule.restart)
            m_restartList.insert(path);
    }
}

void TraceTally::countEntry(const QString& path, std::uint64_t size)
{
    // Every file and folder trace counts as an other entry, and its line puts the size text three
    // spaces after the path.
    ++m_otherEntries;
    m_totalSize += size;
    addLine(path + kSizeGap + traceSizeText(size), path);
}

void TraceTally::addLine(const QString& line, const QString& entryPath)
{
    m_reportLines.append(line);
    m_entryPaths.append(entryPath);
}

void TraceTally::countValues(const QString& key, ValueRule rule)
{
    const Registry& registry = m_environment.registry();
    const auto countIn = [&](const QString& keyPath) {
        for (const RegValue& value : registry.values(RegRoot::CurrentUser, keyPath)) {
            // With stringsOnly, a value of any type other than REG_SZ adds neither a count nor a
            // line.
            if (rule.stringsOnly && value.type != RegType::String)
                continue;
            if (rule.registryCount)
                ++m_registryEntries;
            else
                ++m_otherEntries;
            // The report line joins key and value name with "\", while the entry path sets the
            // value name apart with "/".
            addLine(kCurrentUser + keyPath + QLatin1Char('\\') + value.name,
                    kCurrentUser + keyPath + QLatin1Char('/') + value.name);
        }
    };
    countIn(key);
    if (rule.subkeys) {
        // Only direct subkeys are examined; values deeper down are not.
        for (const QString& subkey : registry.subkeys(RegRoot::CurrentUser, key))
            countIn(key + QLatin1Char('\\') + subkey);
    }
}

void TraceTally::countWholeKey(const QString& key)
{
    if (!m_environment.registry().keyExists(RegRoot::CurrentUser, key))
        return;
    ++m_registryEntries;
    addLine(kCurrentUser + key, kCurrentUser + key);
}

void TraceTally::countSingleValue(const QString& keyAndValue)
{
    // Only the text after the first "|" is the value name, and only that part is trimmed:
    // "\Software\X| Name " looks up "Name" in "\Software\X".
    const qsizetype bar = keyAndValue.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return;
    const QString key = keyAndValue.left(bar);
    const QString name = keyAndValue.mid(bar + 1).trimmed();
    const Registry& registry = m_environment.registry();
    if (!registry.keyExists(RegRoot::CurrentUser, key) ||
        !registry.value(RegRoot::CurrentUser, key, name))
        return;
    ++m_registryEntries;
    addLine(kCurrentUser + key + QLatin1Char('\\') + name,
            kCurrentUser + key + QLatin1Char('/') + name);
}

void TraceTally::countUrlCacheCookies(const QStringList& keepList)
{
    for (const UrlCacheEntry& entry : m_environment.urlCache().entries()) {
        if (!(entry.type & UrlCacheType::Cookie))
            continue;
        // "Cookie:ann@ads.example.com/": the host part as the cache writes it.
        const qsizetype at = entry.sourceUrl.indexOf(QLatin1Char('@'));
        const QString host = entry.sourceUrl.mid(at + 1, kMaxCookieHost);
        if (keepList.contains(host))
            continue;
        m_cookieAddresses.append(entry.sourceUrl);
        ++m_otherEntries;
        m_totalSize += entry.size;
        // URL-cache cookies show their size through FormatSizeExact rather than traceSizeText, and
        // are listed under their local file.
        addLine(entry.localFile + kSizeGap + FormatSizeExact(entry.size), entry.localFile);
    }
}

void TraceTally::countCookieHosts(const QString& hosts, const QString& prefix)
{
    if (hosts.isEmpty())
        return;
    // The database counts once however many hosts it lists; each host adds a line but no count.
    ++m_otherEntries;
    QStringList parts = hosts.split(QLatin1Char(';'));
    // "a.com;.b.com;" splits into "a.com", ".b.com" and an empty last part, which is dropped; the
    // lines then read prefix + "a.com" and prefix + "b.com".
    parts.removeLast(); // whatever follows the last ";" is no host
    for (QString& host : parts) {
        if (host.startsWith(QLatin1Char('.')))
            host.remove(0, 1);
        addLine(prefix + host, prefix + host);
    }
}

void TraceTally::recordDatabase(const QString& path, TraceDatabase kind)
{
    // Recording adds no count, no size and no report line.
    m_databases.push_back({path, kind});
}

} // namespace veridon
