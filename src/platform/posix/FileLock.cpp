/*
 * Takes an exclusive flock on a lock file for the lifetime of a FileLock, and offers a helper that
 * flushes one file system. The constructor opens or creates the file and retries a non-blocking
 * flock every 2 ms until kPatience has passed. It then either throws or leaves the object holding
 * no descriptor, as onFailure says. The destructor's close releases the lock.
 */
#include "platform/FileLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace veridon {

FileLock::FileLock(const QString& lockPath, Failure onFailure)
{
    const QByteArray path = QFile::encodeName(lockPath);
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    // O_NOFOLLOW refuses a symbolic link at the lock path, and O_NONBLOCK keeps open from hanging
    // on a FIFO. Mode 0600 applies only when the file is created.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | kFlags, 0600);
    // A lock file another user made still serves: flock needs no write access.
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | kFlags);
    int error = fd < 0 ? errno : 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() > deadline) {
            // A lock still held at the deadline is reported as ETIMEDOUT. Any other flock error is
            // reported as it is.
            error = errno == EWOULDBLOCK ? ETIMEDOUT : errno;
            ::close(fd);
            fd = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_fd = fd;
    if (fd < 0 && onFailure == Failure::Throw)
        throw std::runtime_error("Cannot lock " + lockPath.toStdString() + ": " +
                                 std::strerror(error));
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

bool syncFileSystem(const QString& hostFolder)
{
    const int fd =
        ::open(QFile::encodeName(hostFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Returns false when the folder cannot be opened or the sync fails.
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace veridon
