#include "platform/posix/OpenRegularFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <utility>

namespace veridon {
namespace {

// Checks the item through a path-only descriptor, which opens nothing, then opens
// that very item for reading through /proc, so it cannot be swapped in between.
UniqueFd reopenRegular(int pathFd, struct stat& st, int& error)
{
    if (::fstat(pathFd, &st) != 0) {
        error = errno;
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        error = kNotRegularFile;
        return UniqueFd();
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", pathFd);
    UniqueFd fd(::open(self, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.isValid())
        error = errno;
    return fd;
}

// The descriptor of a regular file opened without blocking goes back to blocking
// reads: some file systems (FUSE, network ones) honour O_NONBLOCK on files too.
void clearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The common case, a plain regular file that is no link, in one open: a scan
// opens every file, and the path-only descriptor and the reopening through
// /proc cost twice as much as the open itself. The item is looked at first, so
// a device node named directly is still never opened; to get one opened here
// instead, it would have to take the file's place between the look and the open
// (O_NOFOLLOW refuses a link put there), which needs a device node on the same
// file system, something only a privileged user can make. What is opened is
// checked to be the item looked at.
std::optional<UniqueFd> openPlainRegular(const char* hostPath, struct stat& st,
                                         const struct stat* looked)
{
    struct stat seen
    {
    };
    if (looked)
        seen = *looked;
    else if (::lstat(hostPath, &seen) != 0)
        return std::nullopt; // gone: the careful way says why
    if (!S_ISREG(seen.st_mode))
        return std::nullopt; // a link or no regular file: the careful way decides
    UniqueFd fd(::open(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.isValid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
        return std::nullopt;
    clearNonBlocking(fd.get());
    return fd;
}

} // namespace

UniqueFd openRegularFile(const char* hostPath, struct stat& st, int& error,
                         const struct stat* looked)
{
    error = 0;
    if (std::optional<UniqueFd> plain = openPlainRegular(hostPath, st, looked))
        return std::move(*plain);
    const UniqueFd pathFd(::open(hostPath, O_PATH | O_CLOEXEC));
    if (!pathFd.isValid()) {
        error = errno;
        return UniqueFd();
    }
    UniqueFd fd = reopenRegular(pathFd.get(), st, error);
    if (fd.isValid() || error != ENOENT)
        return fd;

    // No /proc: open without blocking, then refuse what is not a regular file.
    fd.reset(::open(hostPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.isValid()) {
        error = errno;
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        error = kNotRegularFile;
        return UniqueFd();
    }
    clearNonBlocking(fd.get());
    return fd;
}

} // namespace veridon
