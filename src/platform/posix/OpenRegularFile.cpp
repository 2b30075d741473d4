#include "platform/posix/OpenRegularFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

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

} // namespace

UniqueFd openRegularFile(const char* hostPath, struct stat& st, int& error)
{
    error = 0;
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
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    error = 0;
    return fd;
}

} // namespace veridon
