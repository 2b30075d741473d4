/*
 * Lists and deletes URL cache entries of a Wine prefix by reading each container's index.dat
 * through UrlCacheIndex. The container list and the user name are functions called again on every
 * entries and deleteEntry call, so they follow changes to the shell folders. A cookie container
 * with no index file yields entries derived from its *.txt cookie files instead, while an index
 * that exists but cannot be read is only counted as unreadable. Deletion writes the index back
 * without the record, refusing while a process holds the index open when a ProcessTable was given,
 * and then removes the record's local file.
 */
#include "platform/posix/PrefixUrlCache.h"

#include "platform/FileSystem.h"
#include "platform/HostFiles.h"
#include "platform/ProcessTable.h"
#include "platform/ShellFolders.h"
#include "platform/UrlCacheIndex.h"
#include "platform/posix/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>

namespace veridon {
namespace {

// Larger files make readHostFile throw HostFileError, which readIndex turns into nothing.
constexpr qint64 kMaxIndexSize = 64 * 1024 * 1024; // the format itself tops out near 16 MiB
constexpr qint64 kMaxCookieFile = 1024 * 1024;

QString indexPath(const UrlCacheContainer& container)
{
    return container.hostFolder + QStringLiteral("/index.dat");
}

// A HostFileError from reading or parsing yields nullopt; the caller then tells an unreadable
// index from a missing one.
std::optional<UrlCacheIndex> readIndex(const UrlCacheContainer& container)
{
    try {
        return UrlCacheIndex::parse(readHostFile(indexPath(container), kMaxIndexSize));
    } catch (const HostFileError&) {
        return std::nullopt;
    }
}

// Joins with exactly one backslash: "C:\x" and "y" give "C:\x\y", and "C:\" and "y" give "C:\y".
QString windowsChild(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

// Deletes the local file of a record, never through a link: the index names
// the subfolder and the file, and either may have been swapped for a link to
// somewhere outside the cache.
void deleteLocalFile(const UrlCacheContainer& container, const UrlCacheIndex::Record& record)
{
    // A record without a local file has nothing to delete.
    if (record.fileName.isEmpty())
        return;
    UniqueFd folder(::open(QFile::encodeName(container.hostFolder).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Each step fails silently: an unopenable folder or subfolder leaves the file in place.
    if (folder.isValid() && !record.subfolder.isEmpty())
        folder = UniqueFd(::openat(folder.get(), QFile::encodeName(record.subfolder).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // unlinkat with flags 0 removes a link itself rather than its target, and fails on a folder.
    if (folder.isValid())
        ::unlinkat(folder.get(), QFile::encodeName(record.fileName).constData(), 0);
}

// The host/path of a cookie file's first record: IE's records are nine lines
// (name, value, host/path, flags, expiry low and high, creation low and high,
// "*"). Nothing when the file is not one.
std::optional<QString> cookieHostPath(const QString& hostFile)
{
    QByteArray text;
    try {
        text = readHostFile(hostFile, kMaxCookieFile);
    } catch (const HostFileError&) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 9 || lines[8].trimmed() != "*")
        return std::nullopt;
    const QString hostPath = QString::fromLatin1(lines[2].trimmed());
    if (hostPath.isEmpty())
        return std::nullopt;
    return hostPath;
}

std::vector<UrlCacheEntry> derivedCookieEntries(const UrlCacheContainer& container,
                                                const QString& user)
{
    std::vector<UrlCacheEntry> entries;
    // Sorted by name, so derived entries come in the same order on every call, and deleteEntry
    // acts on the first match in that order.
    const QFileInfoList files =
        QDir(container.hostFolder)
            .entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        const auto hostPath = cookieHostPath(info.filePath());
        if (!hostPath)
            continue;
        // User "u" and host/path "site/" give the name "Cookie:u@site/".
        entries.push_back({QStringLiteral("Cookie:") + user + QLatin1Char('@') + *hostPath,
                           windowsChild(container.windowsFolder, info.fileName()),
                           UrlCacheType::Cookie, quint64(info.size())});
    }
    return entries;
}

// Container folder, then the optional subfolder, then the file name; empty when the record names
// no file.
QString localFileOf(const UrlCacheContainer& container, const UrlCacheIndex::Record& record)
{
    if (record.fileName.isEmpty())
        return {};
    QString folder = container.windowsFolder;
    if (!record.subfolder.isEmpty())
        folder = windowsChild(folder, record.subfolder);
    return windowsChild(folder, record.fileName);
}

} // namespace

PrefixUrlCache::PrefixUrlCache(Containers containers, std::function<QString()> userName,
                               const ProcessTable* processes)
    : m_containers(std::move(containers)), m_userName(std::move(userName)), m_processes(processes)
{
}

// *unreadable counts the containers whose index exists but could not be read; it is reset to 0
// first.
std::vector<UrlCacheEntry> PrefixUrlCache::entries(int* unreadable) const
{
    std::vector<UrlCacheEntry> entries;
    if (unreadable)
        *unreadable = 0;
    for (const UrlCacheContainer& container : m_containers()) {
        if (const auto index = readIndex(container)) {
            for (const UrlCacheIndex::Record& record : index->records())
                entries.push_back(
                    {record.url, localFileOf(container, record), record.type, record.size});
        } else if (QFileInfo(indexPath(container)).exists() ||
                   QFileInfo(indexPath(container)).isSymLink()) {
            if (unreadable)
                ++*unreadable;
        } else if (container.cookies) {
            for (UrlCacheEntry& entry : derivedCookieEntries(container, m_userName()))
                entries.push_back(std::move(entry));
        }
    }
    return entries;
}

bool PrefixUrlCache::deleteEntry(const QString& name)
{
    // The scan reports a cookie by its local file, removal names entries by URL:
    // either identifies the entry.
    auto matches = [&name](const QString& url, const QString& localFile) {
        return url == name ||
               (!localFile.isEmpty() && localFile.compare(name, Qt::CaseInsensitive) == 0);
    };
    for (const UrlCacheContainer& container : m_containers()) {
        const QString index = indexPath(container);
        if (auto parsed = readIndex(container)) {
            const auto found = std::find_if(
                parsed->records().begin(), parsed->records().end(), [&](const auto& record) {
                    return matches(record.url, localFileOf(container, record));
                });
            // This container does not hold the entry, so the search moves on to the next one.
            if (found == parsed->records().end())
                continue;
            // A running WinINet keeps the index mapped and would not see the change.
            if (m_processes && m_processes->isFileOpen(index))
                return false;
            // Removed from the parsed copy only; the file on disk changes with replaceHostFile.
            const auto record = parsed->remove(found->url);
            try {
                replaceHostFile(index, parsed->bytes());
            } catch (const HostFileError&) {
                return false;
            }
            // The local file is deleted only after the new index is written, so a failed write
            // leaves both the entry and its file.
            deleteLocalFile(container, *record);
            return true;
        }
        // Derived cookie entries are matched only when index.dat is absent; the first match
        // decides the result.
        if (container.cookies && !QFile::exists(index)) {
            for (const UrlCacheEntry& entry : derivedCookieEntries(container, m_userName())) {
                if (!matches(entry.sourceUrl, entry.localFile))
                    continue;
                const QString file = entry.localFile.section(QLatin1Char('\\'), -1);
                return QFile::remove(container.hostFolder + QLatin1Char('/') + file);
            }
        }
    }
    return false;
}

std::unique_ptr<UrlCache> PrefixUrlCache::forEnvironment(const FileSystem& files,
                                                         const ShellFolders& folders,
                                                         const ProcessTable& processes)
{
    // The lambda keeps files and folders by reference and runs on every call, so both must outlive
    // the cache.
    auto containers = [&files, &folders] {
        std::vector<UrlCacheContainer> list;
        // A container is skipped when its shell folder is unknown or has no host path.
        auto add = [&](int csidl, const QString& sub, bool cookies) {
            QString folder = folders.specialFolder(csidl);
            if (folder.isEmpty())
                return;
            if (!sub.isEmpty())
                folder = windowsChild(folder, sub);
            const QString host = files.toHostPath(folder);
            if (!host.isEmpty())
                list.push_back({folder, host, cookies});
        };
        add(Csidl::InternetCache, QStringLiteral("Content.IE5"), false);
        add(Csidl::Cookies, QString(), true);
        add(Csidl::History, QStringLiteral("History.IE5"), false);
        return list;
    };
    auto user = [&folders] {
        QString profile = folders.profileFolder();
        return profile.section(QLatin1Char('\\'), -1, -1, QString::SectionSkipEmpty);
    };
    // processes is kept as a pointer, so it must outlive the cache as well.
    return std::make_unique<PrefixUrlCache>(containers, user, &processes);
}

std::unique_ptr<UrlCache> createUrlCache(const FileSystem& files, const ShellFolders& folders,
                                         const ProcessTable& processes)
{
    return PrefixUrlCache::forEnvironment(files, folders, processes);
}

} // namespace veridon
