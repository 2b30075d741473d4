#include "platform/posix/InstanceLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veridon {

InstanceLock::InstanceLock(const QString& path)
{
    // No link is followed and nothing but a regular file is taken: a FIFO or a
    // link planted under the name must not block or redirect the start.
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat info
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = QStringLiteral("Cannot open the lock file %1: %2")
                      .arg(path, m_fd < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                          : QStringLiteral("not a regular file"));
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
    } else if (errno == EWOULDBLOCK) {
        m_state = State::Taken;
    } else {
        m_error = QStringLiteral("Cannot lock %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace veridon
