/*
 * Turns host stat results and errno values into the FileEntry, FileVersion and FileError forms the
 * FileSystem interface uses, and provides a sequential reader over an open descriptor.
 * describeItem derives attributes from the mode bits and the name, and takes identity and change
 * time from versionOf, as the reader does for its version.
 */
#include "platform/posix/PosixFileParts.h"

#include <cerrno>
#include <cstring>

namespace veridon {
namespace {

constexpr qint64 kSecondsFrom1601To1970 = 11644473600LL;

// Windows FILETIME form: 100-nanosecond ticks since 1601. Example: tv_sec 0, tv_nsec 500 gives
// 11644473600 × 10,000,000 + 5. Times before 1601 clamp to 0.
quint64 fileTime(const struct timespec& time)
{
    const qint64 seconds = qint64(time.tv_sec) + kSecondsFrom1601To1970;
    if (seconds < 0)
        return 0;
    return quint64(seconds) * 10000000ULL + quint64(time.tv_nsec) / 100ULL;
}

} // namespace

// Any errno value not listed, EINTR included, becomes Other.
FileError errorFromErrno(int error)
{
    switch (error) {
    case 0:
        return FileError::None;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return FileError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FileError::AccessDenied;
    case ENOTEMPTY:
        return FileError::NotEmpty;
    case ETXTBSY:
    case EBUSY:
        return FileError::InUse;
    case EEXIST:
        return FileError::Exists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileError::DiskFull;
    default:
        return FileError::Other;
    }
}

void describeItem(const struct stat& st, bool isLink, const char* name, FileEntry& entry)
{
    quint32 attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= FileAttribute::Directory;
        entry.size = 0;
    } else {
        attributes |= FileAttribute::Archive;
        // Devices, FIFOs and sockets get the Archive bit and size 0.
        entry.size = S_ISREG(st.st_mode) ? quint64(st.st_size) : 0;
    }
    // Read-only only when no one at all may write; the current user's own access is not checked.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        attributes |= FileAttribute::ReadOnly;
    // Dot names are hidden except "." and "..": ".git" is hidden, ".." is not, and an empty name
    // is not.
    if (name[0] == '.' && name[1] != '\0' && !(name[1] == '.' && name[2] == '\0'))
        attributes |= FileAttribute::Hidden;
    if (isLink)
        attributes |= FileAttribute::ReparsePoint;
    entry.attributes = attributes;
    entry.isLink = isLink;
    // A link only counts as S_ISLNK here when the caller passes an lstat result rather than the
    // target's stat.
    entry.isSpecial = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
    const FileVersion version = versionOf(st);
    entry.id = version.id;
    entry.changeTime = version.changeTime;
    entry.lastWriteTime = fileTime(st.st_mtim);
}

FileVersion versionOf(const struct stat& st)
{
    return {FileId{quint64(st.st_dev), quint64(st.st_ino)}, fileTime(st.st_ctim)};
}

bool isPseudoFolder(const QByteArray& host)
{
    static const char* const kPseudo[] = {"/proc", "/sys", "/dev", "/run"};
    for (const char* pseudo : kPseudo) {
        const qsizetype length = qsizetype(std::strlen(pseudo));
        if (host.startsWith(pseudo) && (host.size() == length || host[length] == '/'))
            return true;
    }
    return false;
}

PosixFileReader::PosixFileReader(int fd, const struct stat& st)
    : m_fd(fd), m_size(quint64(st.st_size)), m_version(versionOf(st))
{
}

// Retries when a signal interrupts the read; 0 means end of file, -1 any other failure with errno
// left set.
qint64 PosixFileReader::read(char* buffer, qint64 capacity)
{
    for (;;) {
        const ssize_t got = ::read(m_fd.get(), buffer, size_t(capacity));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace veridon
