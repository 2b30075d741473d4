/*
 * Maps Windows paths onto host folders of a Wine prefix's drives and carries out the FileSystem
 * operations there with POSIX calls. Most operations start with resolve, which tries the path as
 * written and otherwise matches each component case-insensitively or by Wine alias, caching
 * resolved folders in m_resolved under m_cacheMutex. Operations that remove links or folders or
 * create folders call forgetResolved to drop that cache. Reading and mapping go through
 * openRegularFile so only regular files are opened, and the host's pseudo file systems are kept
 * out of listings and folder handles.
 */
#include "platform/posix/PosixFileSystem.h"

#include "platform/WindowsPath.h"
#include "platform/posix/OpenRegularFile.h"
#include "platform/posix/PosixFileParts.h"
#include "platform/posix/PosixFolderHandle.h"
#include "platform/posix/RunningImages.h"
#include "platform/posix/UniqueFd.h"
#include "platform/posix/WineShortNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace veridon {
namespace {

// On reaching this many folders the cache is emptied whole, not trimmed: memory stays bounded at
// the cost of resolving again.
constexpr qsizetype kResolvedCacheLimit = 8192;

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool isListable(const struct stat& st)
{
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
}

// Names at the host root that list skips, matching the folders isPseudoFolder refuses.
bool isPseudoRootEntry(const char* name)
{
    return !std::strcmp(name, "proc") || !std::strcmp(name, "sys") || !std::strcmp(name, "dev") ||
           !std::strcmp(name, "run");
}

// Adds a slash only when base lacks one, so "/" joined with "etc" gives "/etc", not "//etc".
QByteArray joinHost(const QByteArray& base, const QByteArray& name)
{
    QByteArray path;
    path.reserve(base.size() + name.size() + 1);
    path = base;
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

// A regular file opened for reading; invalid for anything else (never blocking).
// A path in its plain form: a drive letter, ":\\", then names parted by single
// backslashes, none of them "." or "..", and no "/". It names what its names
// name one after another, as the general parsing would find.
bool isPlainPath(QStringView path)
{
    if (path.size() < 4 || path[1] != u':' || path[2] != u'\\' || path[0].unicode() > 127 ||
        !path[0].isLetter())
        return false;
    qsizetype start = 3;
    // Runs one past the end so that the last name is checked at i == size.
    for (qsizetype i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] == u'/')
            return false;
        if (i < path.size() && path[i] != u'\\')
            continue;
        const QStringView name = path.sliced(start, i - start);
        if (name.isEmpty() || name == u"." || name == u"..")
            return false;
        start = i + 1;
    }
    return true;
}

UniqueFd openPlainFile(const QByteArray& host, struct stat& st,
                       const std::optional<struct stat>& looked = std::nullopt)
{
    int error = 0;
    // The error code is dropped; callers only test whether a regular file was opened.
    return openRegularFile(host.constData(), st, error, looked ? &*looked : nullptr);
}

class PosixMappedFile final : public MappedFile
{
public:
    // Owns the mapping and unmaps it with the size it was mapped with; a null pointer stands for
    // an empty file and is never unmapped.
    PosixMappedFile(const uchar* data, quint64 size) : m_data(data), m_size(size) {}
    ~PosixMappedFile() override
    {
        if (m_data)
            ::munmap(const_cast<uchar*>(m_data), size_t(m_size));
    }
    const uchar* data() const override { return m_data; }
    quint64 size() const override { return m_size; }

private:
    const uchar* m_data;
    quint64 m_size;
};

// The entry of a folder that a path component names when its exact spelling is
// not there: the first whose name matches without regard to case, else the first
// whose Wine alias it is, as Wine looks names up. Empty when none does.
QByteArray findInFolder(const QByteArray& folder, const QString& component)
{
    // A case-insensitive match returns at once; an alias match is only remembered, so a later case
    // match still wins. A folder that cannot be opened gives empty.
    QByteArray aliasMatch;
    DirHandle dir(opendir(folder.constData()));
    while (dir) {
        const dirent* entry = readdir(dir.get());
        if (!entry)
            break;
        const QByteArray name =
            QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        const EntryMatch match = matchEntry(name, component);
        if (match == EntryMatch::ByName)
            return joinHost(folder, name);
        if (match == EntryMatch::ByAlias && aliasMatch.isEmpty())
            aliasMatch = joinHost(folder, name);
    }
    return aliasMatch;
}

// Follows every link; empty if any part of the path is missing.
QString canonicalOrEmpty(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return {};
    return QFile::decodeName(resolved);
}

// The host path below a drive's folder as the rest of a Windows path, each name in
// the form a folder listing gives it.
QString windowsRest(QStringView hostRest)
{
    QStringList names;
    // Empty pieces from leading, trailing or doubled slashes are skipped, so "/a//b/" gives a\b,
    // each name passed through windowsNameOf.
    for (QStringView name : hostRest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        names.append(windowsNameOf(QFile::encodeName(name.toString())));
    return names.join(QLatin1Char('\\'));
}

// Compares whole names: with root "/p/drive_c", "/p/drive_c/x" is under it but "/p/drive_cx" is
// not. Root "/" is handled apart because the character after it is no slash.
bool isUnder(const QString& path, const QString& root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || (path.startsWith(root) && path[root.size()] == QLatin1Char('/'));
}

} // namespace

PosixFileSystem::PosixFileSystem(QList<Drive> drives) : m_drives(std::move(drives))
{
    // Sorted by letter, so logicalDrives lists drives from A to Z and findDrive scans in that
    // order.
    std::sort(m_drives.begin(), m_drives.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

QList<PosixFileSystem::Drive> PosixFileSystem::drivesOfPrefix(const QString& prefixDir)
{
    QList<Drive> drives;
    const QString dosdevices = prefixDir + QStringLiteral("/dosdevices");
    DirHandle dir(opendir(QFile::encodeName(dosdevices).constData()));
    if (!dir)
        return drives;
    while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        // "c:" is a drive; "c::" (raw device) and "com1" are not.
        if (std::strlen(name) != 2 || name[1] != ':')
            continue;
        const QChar letter = QChar(QLatin1Char(name[0])).toUpper();
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
            continue;
        // realpath makes the root canonical, so a relative link such as "../drive_c" becomes an
        // absolute folder; links to missing targets or to files are dropped.
        const QString root = canonicalOrEmpty(dosdevices + QLatin1Char('/') + QLatin1String(name));
        if (root.isEmpty() || !QFileInfo(root).isDir())
            continue;
        drives.append(Drive{letter, root, DriveType::Fixed});
    }
    return drives;
}

QList<PosixFileSystem::Drive> PosixFileSystem::hostOnlyDrives()
{
    return {Drive{QLatin1Char('Z'), QStringLiteral("/"), DriveType::Fixed}};
}

// Letters compare upper-cased, so 'c' finds C:.
const PosixFileSystem::Drive* PosixFileSystem::findDrive(QChar letter) const
{
    letter = letter.toUpper();
    for (const Drive& drive : m_drives)
        if (drive.letter == letter)
            return &drive;
    return nullptr;
}

void PosixFileSystem::forgetResolved() const
{
    // The same mutex guards the lookups and inserts in resolve.
    std::lock_guard lock(m_cacheMutex);
    m_resolved.clear();
}

QByteArray PosixFileSystem::resolve(const QString& windowsPath) const
{
    std::optional<struct stat> looked;
    return resolve(windowsPath, looked);
}

QByteArray PosixFileSystem::resolve(const QString& windowsPath,
                                    std::optional<struct stat>& looked) const
{
    // The path as written usually exists with this very case: one lstat. A
    // path in its plain form (what a walk hands out) is turned into the host
    // path at once, without taking it apart first.
    struct stat st
    {
    };
    // A plain path has no ".", ".." or "/" to interpret, so its host path is built by replacing
    // separators. If that lstat fails, the path still goes through parsing and the component walk,
    // but the second exact lstat is skipped because it would test the same host path.
    const bool plain = isPlainPath(windowsPath);
    if (plain) {
        const Drive* drive = findDrive(windowsPath[0]);
        if (!drive)
            return {};
        QString tail = windowsPath.sliced(3);
        tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QByteArray exact = QFile::encodeName(drive->hostRoot);
        if (!exact.endsWith('/'))
            exact += '/';
        exact += QFile::encodeName(tail);
        if (::lstat(exact.constData(), &st) == 0) {
            looked = st;
            return exact;
        }
    }

    const WindowsPath path = WindowsPath::parse(windowsPath);
    if (!path.isValid())
        return {};
    const Drive* drive = findDrive(path.drive);
    if (!drive)
        return {};
    const QByteArray root = QFile::encodeName(drive->hostRoot);
    const qsizetype count = path.components.size();
    // A bare drive root maps to the drive's host root with no lstat.
    if (count == 0)
        return root;

    QList<QByteArray> encoded;
    encoded.reserve(count);
    QByteArray exact = root;
    for (const QString& component : path.components) {
        encoded.append(QFile::encodeName(component));
        exact = joinHost(exact, encoded.last());
    }
    // looked is only set when the path as written exists; a path found through case or alias
    // matching leaves it empty.
    if (!plain && ::lstat(exact.constData(), &st) == 0) {
        looked = st;
        return exact;
    }

    // Component by component, starting at the longest folder resolved before.
    QList<QString> keys;
    keys.reserve(count);
    // Keys are upper-cased so that spellings differing only in case share entries: c:\Program
    // Files and C:\PROGRAM FILES both use C:\PROGRAM FILES.
    QString key = QString(path.drive) + QLatin1Char(':');
    for (const QString& component : path.components) {
        key += QLatin1Char('\\');
        key += component.toUpper();
        keys.append(key);
    }
    QByteArray host = root;
    qsizetype next = 0;
    {
        std::lock_guard lock(m_cacheMutex);
        // Only folders are cached, so the search starts at the parent of the last component (count
        // - 2) and goes upward; for C:\a\b\c it tries C:\A\B, then C:\A.
        for (qsizetype i = count - 2; i >= 0; --i) {
            const auto found = m_resolved.constFind(keys[i]);
            if (found != m_resolved.constEnd()) {
                host = *found;
                next = i + 1;
                break;
            }
        }
    }
    for (qsizetype i = next; i < count; ++i) {
        QByteArray candidate = joinHost(host, encoded[i]);
        // The exact spelling is tried first; only when it is missing is the folder read for a case
        // or alias match.
        if (::lstat(candidate.constData(), &st) != 0)
            candidate = findInFolder(host, path.components[i]);
        // Past this point resolution does not fail: a name that does not exist still yields a host
        // path, which lets writeFile and createFolders create it. resolve is empty only for an
        // invalid path or an unknown drive.
        if (candidate.isEmpty()) {
            // Missing from here on: keep the rest as written.
            for (qsizetype j = i; j < count; ++j)
                host = joinHost(host, encoded[j]);
            return host;
        }
        host = std::move(candidate);
        // The last component is never cached, since it may be a file.
        if (i < count - 1) {
            std::lock_guard lock(m_cacheMutex);
            if (m_resolved.size() >= kResolvedCacheLimit)
                m_resolved.clear();
            m_resolved.insert(keys[i], host);
        }
    }
    return host;
}

bool PosixFileSystem::exists(const QString& path) const
{
    const QByteArray host = resolve(path);
    struct stat st
    {
    };
    // stat follows links, so a dangling link counts as missing.
    return !host.isEmpty() && ::stat(host.constData(), &st) == 0;
}

std::optional<FileEntry> PosixFileSystem::stat(const QString& path) const
{
    const QByteArray host = resolve(path);
    if (host.isEmpty())
        return std::nullopt;
    struct stat st
    {
    };
    if (::lstat(host.constData(), &st) != 0)
        return std::nullopt;
    const bool isLink = S_ISLNK(st.st_mode);
    // A link is described by its target with isLink set; a dangling link gives nullopt.
    if (isLink && ::stat(host.constData(), &st) != 0)
        return std::nullopt;
    const qsizetype slash = host.lastIndexOf('/');
    // A drive root gets an empty name instead of the last name of its host root.
    const QByteArray name =
        WindowsPath::parse(path).components.isEmpty() ? QByteArray() : host.mid(slash + 1);
    FileEntry entry;
    entry.name = windowsNameOf(name);
    describeItem(st, isLink, name.constData(), entry);
    return entry;
}

bool PosixFileSystem::list(const QString& folder,
                           const std::function<bool(const FileEntry&)>& visit) const
{
    const QByteArray host = resolve(folder);
    if (host.isEmpty() || isPseudoFolder(host))
        return false;
    // O_DIRECTORY makes a file or a link to a file fail here; links to folders are followed.
    const int fd = ::open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the DIR owns fd and closedir closes it; only on failure is it closed here.
    DirHandle dir(fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    const bool atHostRoot = host == "/";
    const int dirFd = dirfd(dir.get());
    FileEntry entry;
    while (const dirent* item = readdir(dir.get())) {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (atHostRoot && isPseudoRootEntry(name))
            continue;
        struct stat st
        {
        };
        // Entries are looked up relative to the folder's descriptor, so each lookup stays in the
        // folder that was opened even if its path changes meanwhile.
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished meanwhile
        const bool isLink = S_ISLNK(st.st_mode);
        if (isLink && ::fstatat(dirFd, name, &st, 0) != 0)
            continue; // dangling or looping link
        if (!isListable(st))
            continue; // devices, pipes and sockets are no files to scan
        entry.name = windowsNameOf(QByteArray::fromRawData(name, qsizetype(std::strlen(name))));
        describeItem(st, isLink, name, entry);
        // One FileEntry is reused for every item, so visit must copy what it keeps. A false return
        // stops the listing, which still reports true.
        if (!visit(entry))
            break;
    }
    return true;
}

std::unique_ptr<FileReader> PosixFileSystem::openRead(const QString& path) const
{
    // Every file a scan reads comes here: the look the resolving took serves
    // the opening too.
    std::optional<struct stat> looked;
    const QByteArray host = resolve(path, looked);
    if (host.isEmpty())
        return nullptr;
    struct stat st
    {
    };
    // Passing looked lets openRegularFile skip its own lstat when resolve already took one.
    UniqueFd fd = openPlainFile(host, st, looked);
    if (!fd.isValid())
        return nullptr;
    // The reader takes over the descriptor and closes it.
    return std::make_unique<PosixFileReader>(fd.release(), st);
}

std::optional<QByteArray> PosixFileSystem::readFile(const QString& path, quint64 maxBytes) const
{
    std::unique_ptr<FileReader> reader = openRead(path);
    if (!reader)
        return std::nullopt;
    // The size the file had when it was opened, never more: a file that keeps
    // growing while we read must not keep us reading.
    QByteArray bytes;
    // Example: a 10 MB file read with maxBytes 4096 gets a 4096-byte buffer; the size is also
    // capped at INT_MAX.
    bytes.resize(qsizetype(std::min<quint64>({reader->size(), maxBytes, quint64(INT_MAX)})));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const qint64 got = reader->read(bytes.data() + filled, qint64(bytes.size() - filled));
        if (got < 0)
            return std::nullopt;
        // End of file before the expected size, as with a file truncated meanwhile, shrinks the
        // result instead of failing.
        if (got == 0)
            break;
        filled += qsizetype(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::unique_ptr<MappedFile> PosixFileSystem::map(const QString& path) const
{
    const QByteArray host = resolve(path);
    if (host.isEmpty())
        return nullptr;
    struct stat st
    {
    };
    const UniqueFd fd = openPlainFile(host, st);
    if (!fd.isValid())
        return nullptr;
    // mmap refuses a zero length, so an empty file gets an empty mapping without calling it.
    if (st.st_size == 0)
        return std::make_unique<PosixMappedFile>(nullptr, 0);
    // The mapping stays valid after fd is closed when this function returns.
    void* data = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED)
        return nullptr;
    return std::make_unique<PosixMappedFile>(static_cast<const uchar*>(data), quint64(st.st_size));
}

FileError PosixFileSystem::writeFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray host = resolve(path);
    if (host.isEmpty())
        return FileError::NotFound;
    // Creates or truncates; the umask reduces the 0666 mode.
    UniqueFd fd(
        ::open(host.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0)
        return errorFromErrno(errno);
    qsizetype written = 0;
    // Loops over short writes and retries on EINTR.
    while (written < bytes.size()) {
        const ssize_t done =
            ::write(fd.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errorFromErrno(errno);
        }
        written += done;
    }
    // close can report a delayed write error, so its result is returned too.
    return ::close(fd.release()) == 0 ? FileError::None : errorFromErrno(errno);
}

FileError PosixFileSystem::deleteFile(const QString& path)
{
    const QByteArray host = resolve(path);
    if (host.isEmpty())
        return FileError::NotFound;
    struct stat st
    {
    };
    if (::lstat(host.constData(), &st) != 0)
        return errorFromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return FileError::AccessDenied; // DeleteFile never removes folders
    // Removing a link can change where cached folders lead, so the cache is dropped; the link goes
    // whatever its target's permissions.
    if (S_ISLNK(st.st_mode)) {
        forgetResolved();
    } else {
        // Windows refuses to delete read-only files and files in use as images.
        if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
            return FileError::AccessDenied;
        if (isMappedByRunningProcess(host))
            return FileError::InUse;
    }
    return ::unlink(host.constData()) == 0 ? FileError::None : errorFromErrno(errno);
}

FileError PosixFileSystem::removeFolder(const QString& path)
{
    const QByteArray host = resolve(path);
    // A drive root resolves but has no components; it is refused with AccessDenied rather than
    // removed.
    if (host.isEmpty() || WindowsPath::parse(path).components.isEmpty())
        return host.isEmpty() ? FileError::NotFound : FileError::AccessDenied;
    struct stat st
    {
    };
    if (::lstat(host.constData(), &st) != 0)
        return errorFromErrno(errno);
    // Dropped before any removal, since cached folders at or below this path would go stale.
    forgetResolved();
    if (S_ISLNK(st.st_mode)) {
        struct stat target
        {
        };
        if (::stat(host.constData(), &target) != 0 || !S_ISDIR(target.st_mode))
            return FileError::Other; // ERROR_DIRECTORY: not a folder
        // The link goes; what it points to stays untouched.
        return ::unlink(host.constData()) == 0 ? FileError::None : errorFromErrno(errno);
    }
    if (!S_ISDIR(st.st_mode))
        return FileError::Other;
    if (::rmdir(host.constData()) == 0)
        return FileError::None;
    // rmdir may report a non-empty folder as EEXIST or as ENOTEMPTY; both give NotEmpty.
    return errno == EEXIST ? FileError::NotEmpty : errorFromErrno(errno);
}

FileError PosixFileSystem::setAttributes(const QString& path, quint32 attributes)
{
    const QByteArray host = resolve(path);
    if (host.isEmpty())
        return FileError::NotFound;
    struct stat st
    {
    };
    if (::lstat(host.constData(), &st) != 0)
        return errorFromErrno(errno);
    if (S_ISLNK(st.st_mode))
        return FileError::None; // a link has no permissions of its own; its target is not ours
    // Only permission bits are kept. ReadOnly clears every write bit; without it, owner write is
    // added only when no write bit is set. Example: 0644 with ReadOnly gives 0444; 0444 without it
    // gives 0644; 0664 without it stays 0664 and chmod is skipped.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FileAttribute::ReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (!(mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        mode |= S_IWUSR;
    if (mode == (st.st_mode & 07777))
        return FileError::None;
    return ::chmod(host.constData(), mode) == 0 ? FileError::None : errorFromErrno(errno);
}

FileError PosixFileSystem::createFolders(const QString& path)
{
    const WindowsPath parsed = WindowsPath::parse(path);
    const QByteArray host = resolve(path);
    if (host.isEmpty())
        return FileError::NotFound;
    const Drive* drive = findDrive(parsed.drive);
    // rootLength marks where the drive's folder ends in host, which resolve builds from the same
    // encoded root.
    const qsizetype rootLength = QFile::encodeName(drive->hostRoot).size();
    forgetResolved();
    // Visits the prefix at each slash from the drive root on, then the whole path. Example with
    // root "/p/drive_c" and host "/p/drive_c/a/b": the first slash gives the root itself, skipped;
    // then "/p/drive_c/a" and the full path, each made if missing. A bare drive root is only
    // checked.
    for (qsizetype slash = host.indexOf('/', rootLength);; slash = host.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? host : host.left(slash);
        if (part.size() > rootLength || (slash < 0 && part.size() == rootLength)) {
            struct stat st
            {
            };
            if (::stat(part.constData(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return FileError::Exists;
            } else if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) {
                return errorFromErrno(errno);
            }
        }
        if (slash < 0)
            break;
    }
    return FileError::None;
}

std::unique_ptr<FolderHandle> PosixFileSystem::openFolder(const QString& path) const
{
    const QByteArray host = resolve(path);
    if (host.isEmpty() || isPseudoFolder(host))
        return nullptr;
    const int fd = ::open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Every handle gets the same running-image cache.
    return std::make_unique<PosixFolderHandle>(fd, WindowsPath::parse(path).toString(),
                                               m_runningImages);
}

QString PosixFileSystem::toHostPath(const QString& windowsPath) const
{
    return QFile::decodeName(resolve(windowsPath));
}

QString PosixFileSystem::toWindowsPath(const QString& hostPath) const
{
    // The path as given is tried first, so a link keeps the drive it sits under; its canonical
    // form comes second.
    const QString absolute = QDir::cleanPath(QFileInfo(hostPath).absoluteFilePath());
    const QString candidates[] = {absolute, canonicalOrEmpty(absolute)};
    const Drive* hostRootDrive = nullptr;
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        const Drive* best = nullptr;
        for (const Drive& drive : m_drives) {
            // The host-root drive contains every path, so it only serves as a last resort for
            // paths under no other drive.
            if (drive.hostRoot == QLatin1String("/")) {
                if (!hostRootDrive)
                    hostRootDrive = &drive;
                continue;
            }
            // The longest matching root wins, so a drive whose folder lies inside another drive's
            // folder takes its own paths.
            if (isUnder(candidate, drive.hostRoot) &&
                (!best || drive.hostRoot.size() > best->hostRoot.size()))
                best = &drive;
        }
        if (best)
            return QString(best->letter) + QLatin1String(":\\") +
                   windowsRest(QStringView(candidate).mid(best->hostRoot.size()));
    }
    if (!hostRootDrive)
        return {};
    // The fallback uses the absolute path, not the canonical one; with no host-root drive the path
    // has no Windows form and the result is empty.
    return QString(hostRootDrive->letter) + QLatin1String(":\\") + windowsRest(absolute);
}

QStringList PosixFileSystem::logicalDrives() const
{
    QStringList roots;
    for (const Drive& drive : m_drives)
        roots.append(QString(drive.letter) + QLatin1String(":\\"));
    return roots;
}

DriveType PosixFileSystem::driveType(const QString& root) const
{
    if (root.isEmpty())
        return DriveType::NoRootDir;
    // Only the first character counts, so "c", "C:" and "C:\" all name drive C.
    const Drive* drive = findDrive(root[0]);
    return drive ? drive->type : DriveType::NoRootDir;
}

QString PosixFileSystem::volumeFileSystem(const QString& root) const
{
    if (root.isEmpty())
        return {};
    const Drive* drive = findDrive(root[0]);
    if (!drive)
        return {};
    struct statfs info
    {
    };
    if (::statfs(QFile::encodeName(drive->hostRoot).constData(), &info) != 0)
        return {};
    // As Wine reports them: FAT and optical media by name, everything else as NTFS.
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x4d44UL: // msdos / vfat
        return QStringLiteral("FAT32");
    case 0x9660UL: // iso9660
        return QStringLiteral("CDFS");
    case 0x15013346UL:
        return QStringLiteral("UDF");
    default:
        return QStringLiteral("NTFS");
    }
}

} // namespace veridon
