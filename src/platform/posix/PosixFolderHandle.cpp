/*
 * Implements folder operations for Windows-style callers on top of one open directory descriptor
 * held in m_fd. Each method that takes a name first resolves it to the stored entry name through
 * entryName: an exact match first, then the first entry that matchEntry accepts by alias. It then
 * acts on that entry relative to m_fd, with calls that do not follow a final symbolic link.
 * openFolder hands out child handles whose Windows path extends m_path and which share the same
 * RunningImageCache. deleteFile consults that cache, through realPathOf, before unlinking a
 * regular file, and writeNewFile writes to an exclusive temporary name, syncs it and renames it
 * into place.
 */
#include "platform/posix/PosixFolderHandle.h"

#include "platform/posix/RunningImages.h"
#include "platform/posix/WineShortNames.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veridon {
namespace {

// Deleter for unique_ptr<DIR>. closedir also closes the descriptor that fdopendir took over, so
// callers close `listing` themselves only when fdopendir failed.
struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};

// True for exactly "." and "..": "..a" gives false because name[2] is 'a'. The terminator stops
// the reads early, so no more than three bytes are read.
bool isDotName(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A name usable as one entry relative to the folder: not empty, not a dot name, no separator, and
// no embedded NUL that would cut the C string short. An *at call on such a name cannot leave the
// folder.
bool isSingleComponent(const QByteArray& name)
{
    return !name.isEmpty() && !isDotName(name.constData()) && !name.contains('/') &&
           !name.contains('\0');
}

// Any write bit counts, not only the owner's: 0444 is read-only, 0464 is not.
bool isWritable(const struct stat& st)
{
    return st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH);
}

// The /proc/self/fd link of a descriptor. readlink on it gives the kernel's current path of the
// open object, and chmod through it acts on that object. 64 bytes hold the prefix plus any int.
QByteArray descriptorPath(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    return QByteArray(link);
}

// Loops because write may accept fewer bytes than asked. EINTR retries the same chunk, and any
// other error stops at once with part of the data written. An empty array writes nothing and
// succeeds.
FileError writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done =
            ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errorFromErrno(errno);
        }
        written += done;
    }
    return FileError::None;
}

} // namespace

// m_fd takes ownership of fd. images may be null, in which case deleteFile skips the in-use check.
PosixFolderHandle::PosixFolderHandle(int fd, QString windowsPath,
                                     std::shared_ptr<RunningImageCache> images)
    : m_fd(fd), m_path(std::move(windowsPath)), m_images(std::move(images))
{
}

std::optional<QByteArray> PosixFolderHandle::entryName(const QString& name) const
{
    const QByteArray encoded = QFile::encodeName(name);
    if (!isSingleComponent(encoded))
        return std::nullopt;
    struct stat st
    {
    };
    // Fast path: an entry with exactly the encoded name exists, of any type, links included, since
    // the stat does not follow them.
    if (::fstatat(m_fd.get(), encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return encoded;
    // An error other than a missing entry, such as EACCES, ends the lookup without scanning.
    if (errno != ENOENT)
        return std::nullopt;
    // Its own open of the folder: a duplicate would share the read position.
    const int listing = ::openat(m_fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return std::nullopt;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(listing));
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    // Only the first alias match is kept, and it is returned only when no entry matches by name,
    // so a name match wins whatever the directory order.
    std::optional<QByteArray> aliasMatch;
    while (const dirent* item = readdir(dir.get())) {
        if (isDotName(item->d_name))
            continue;
        const QByteArray stored(item->d_name);
        const EntryMatch match = matchEntry(stored, name);
        if (match == EntryMatch::ByName)
            return stored;
        if (match == EntryMatch::ByAlias && !aliasMatch)
            aliasMatch = stored;
    }
    return aliasMatch;
}

// Builds the entry's host path from the folder's current kernel path, so a moved folder still
// gives the right path; an empty result means the link could not be read. For example, folder
// /home/u/drive_c and entry "a.exe" give /home/u/drive_c/a.exe.
QByteArray PosixFolderHandle::realPathOf(const QByteArray& entry) const
{
    char target[PATH_MAX];
    const ssize_t length =
        ::readlink(descriptorPath(m_fd.get()).constData(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    QByteArray path(target, length);
    // The host root reads back as "/", which already ends in a separator.
    if (!path.endsWith('/'))
        path += '/';
    return path + entry;
}

bool PosixFolderHandle::list(const std::function<bool(const FileEntry&)>& visit) const
{
    // A separate open, so the readdir position belongs to this listing alone.
    const int listing = ::openat(m_fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return false;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(listing));
    if (!dir) {
        ::close(listing);
        return false;
    }
    // One FileEntry is reused for every item and passed to visit by reference, so visit must copy
    // whatever it keeps.
    FileEntry entry;
    while (const dirent* item = readdir(dir.get())) {
        if (isDotName(item->d_name))
            continue;
        struct stat st
        {
        };
        if (::fstatat(listing, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished meanwhile
        entry.name = windowsNameOf(QByteArray(item->d_name));
        describeItem(st, S_ISLNK(st.st_mode), item->d_name, entry);
        // A false return from visit stops the walk early, and the call still reports success.
        if (!visit(entry))
            break;
    }
    // true only means the folder could be opened; items that vanish between readdir and fstatat
    // are skipped silently.
    return true;
}

std::optional<FileEntry> PosixFolderHandle::stat(const QString& name) const
{
    // The returned name is the Windows form of the stored spelling, not the caller's spelling.
    const auto stored = entryName(name);
    struct stat st
    {
    };
    if (!stored || ::fstatat(m_fd.get(), stored->constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    FileEntry entry;
    entry.name = windowsNameOf(*stored);
    describeItem(st, S_ISLNK(st.st_mode), stored->constData(), entry);
    return entry;
}

std::unique_ptr<FolderHandle> PosixFolderHandle::openFolder(const QString& name) const
{
    const auto stored = entryName(name);
    if (!stored)
        return nullptr;
    UniqueFd fd(
        ::openat(m_fd.get(), stored->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return nullptr;
    // The host's pseudo file systems are entered by no path, this one included.
    char where[PATH_MAX];
    const ssize_t length =
        ::readlink(descriptorPath(fd.get()).constData(), where, sizeof where - 1);
    // The check uses the opened descriptor's path, so it sees where the folder really is, not the
    // name it was reached by.
    if (length <= 0 || isPseudoFolder(QByteArray(where, length)))
        return nullptr;
    QString path = m_path;
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return std::make_unique<PosixFolderHandle>(fd.release(), path + windowsNameOf(*stored),
                                               m_images);
}

std::unique_ptr<FileReader> PosixFolderHandle::openRead(const QString& name) const
{
    const auto stored = entryName(name);
    if (!stored)
        return nullptr;
    // Non-blocking, so that a pipe put in the file's place cannot hang the open.
    UniqueFd fd(::openat(m_fd.get(), stored->constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st
    {
    };
    // Only regular files are handed out. A device, socket or folder opened here is closed by fd's
    // destructor when nullptr returns.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    // Blocking mode is restored once the file is known to be regular; if F_GETFL fails, the
    // descriptor stays non-blocking.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<PosixFileReader>(fd.release(), st);
}

FileError PosixFolderHandle::deleteFile(const QString& name, const FileVersion& expected)
{
    // A name that cannot be resolved reports NotFound, not an errno.
    const auto stored = entryName(name);
    if (!stored)
        return FileError::NotFound;
    struct stat st
    {
    };
    if (::fstatat(m_fd.get(), stored->constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errorFromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return FileError::AccessDenied; // DeleteFile never removes folders
    // An unknown expected version skips the check. A known one must equal the version of what is
    // there now; otherwise Changed is returned and nothing is deleted.
    if (expected.isKnown() && versionOf(st) != expected)
        return FileError::Changed;
    if (S_ISREG(st.st_mode)) {
        // Windows refuses to delete read-only files and files in use as images.
        if (!isWritable(st))
            return FileError::AccessDenied;
        // The host path is passed as a callable, so realPathOf's readlink runs only if the cache
        // asks for it.
        if (m_images && m_images->holds(st, [&] { return realPathOf(*stored); }))
            return FileError::InUse;
    }
    // Links and other non-folders reach here without the read-only and in-use checks.
    return ::unlinkat(m_fd.get(), stored->constData(), 0) == 0 ? FileError::None
                                                               : errorFromErrno(errno);
}

FileError PosixFolderHandle::removeFolder(const QString& name)
{
    const auto stored = entryName(name);
    if (!stored)
        return FileError::NotFound;
    struct stat st
    {
    };
    if (::fstatat(m_fd.get(), stored->constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errorFromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return FileError::Other; // ERROR_DIRECTORY; links go through deleteFile
    if (::unlinkat(m_fd.get(), stored->constData(), AT_REMOVEDIR) == 0)
        return FileError::None;
    // Only EEXIST is mapped to NotEmpty here; every other errno goes through errorFromErrno.
    return errno == EEXIST ? FileError::NotEmpty : errorFromErrno(errno);
}

FileError PosixFolderHandle::setAttributes(const QString& name, quint32 attributes)
{
    const auto stored = entryName(name);
    if (!stored)
        return FileError::NotFound;
    // A path-only descriptor of the entry itself: chmod through it changes that
    // very file, whatever takes its name meanwhile (fchmodat would follow links).
    const UniqueFd fd(::openat(m_fd.get(), stored->constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st
    {
    };
    // errno is that of whichever failed, openat or fstat.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return errorFromErrno(errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return FileError::None; // a link has no permissions of its own; its target is not ours
    // Only the writable state changes. ReadOnly clears every write bit, and clearing it adds just
    // the owner's bit when no write bit is set: 0664 with ReadOnly becomes 0444, 0444 without it
    // becomes 0644, and 0640 without it stays.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FileAttribute::ReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (!isWritable(st))
        mode |= S_IWUSR;
    // An unchanged mode skips chmod, so a no-op never fails on a file that chmod would refuse.
    if (mode == (st.st_mode & 07777))
        return FileError::None;
    return ::chmod(descriptorPath(fd.get()).constData(), mode) == 0 ? FileError::None
                                                                    : errorFromErrno(errno);
}

FileError PosixFolderHandle::writeNewFile(const QString& name, const QByteArray& bytes,
                                          bool replace)
{
    // Validated on the caller's spelling, so an invalid name fails as NotFound even with replace.
    const QByteArray encoded = QFile::encodeName(name);
    if (!isSingleComponent(encoded))
        return FileError::NotFound;
    // An existing entry keeps its stored spelling, so writing "a.txt" over "A.TXT" keeps "A.TXT".
    // A new file takes the caller's encoded name.
    const QByteArray target = entryName(name).value_or(encoded);
    struct stat st
    {
    };
    if (::fstatat(m_fd.get(), target.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A folder is never replaced, and without replace any existing entry is refused.
        if (S_ISDIR(st.st_mode) || !replace)
            return FileError::Exists;
    } else if (errno != ENOENT) {
        return errorFromErrno(errno);
    }

    // A fresh name beside the target, created exclusively: nothing else can be
    // written through it.
    QByteArray temporary;
    int created = -1;
    // Up to 100 random names, where only EEXIST retries and any other error returns at once.
    // Target "report.doc" gives ".report.doc.<hex>.part", and left(64) bounds the name's length.
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temporary = "." + target.left(64) + "." +
                    QByteArray::number(QRandomGenerator::system()->generate(), 16) + ".part";
        created = ::openat(m_fd.get(), temporary.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (created < 0 && errno != EEXIST)
            return errorFromErrno(errno);
    }
    // All 100 names were taken.
    if (created < 0)
        return FileError::Exists;
    UniqueFd fd(created);
    // The data is synced before the rename, so the target never names a file whose contents have
    // not reached the disk.
    FileError error = writeAll(fd.get(), bytes);
    if (error == FileError::None && ::fsync(fd.get()) != 0)
        error = errorFromErrno(errno);
    // An error from close is kept only when nothing failed earlier.
    if (::close(fd.release()) != 0 && error == FileError::None)
        error = errorFromErrno(errno);

    bool temporaryLeft = true;
    if (error == FileError::None) {
        // rename replaces a link itself, never the file it points to; without
        // `replace` the name must still be free at this very moment.
        int done =
            replace ? ::renameat(m_fd.get(), temporary.constData(), m_fd.get(), target.constData())
                    : ::renameat2(m_fd.get(), temporary.constData(), m_fd.get(), target.constData(),
                                  RENAME_NOREPLACE);
        // A successful rename consumes the temporary name; after a failure it is still there.
        temporaryLeft = done != 0;
        // When linkat succeeds, the temporary still exists and is removed below, leaving only the
        // target name on the new file.
        if (done != 0 && !replace && errno == EINVAL) {
            // A file system without RENAME_NOREPLACE: a hard link fails the same way.
            done = ::linkat(m_fd.get(), temporary.constData(), m_fd.get(), target.constData(), 0);
        }
        if (done != 0)
            error = errorFromErrno(errno);
    }
    // Whatever failed, the temporary name is removed, so no .part entry remains.
    if (temporaryLeft)
        ::unlinkat(m_fd.get(), temporary.constData(), 0);
    if (error == FileError::None)
        ::fsync(m_fd.get()); // the new name itself reaches the disk
    return error;
}

} // namespace veridon
