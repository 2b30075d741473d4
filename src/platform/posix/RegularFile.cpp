#include "platform/RegularFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veridon {

RegularFileRead readRegularFile(const QString& hostPath, qint64 maxBytes)
{
    using Outcome = RegularFileRead::Outcome;
    RegularFileRead result;
    // O_NONBLOCK: opening a FIFO without a writer returns at once.
    const int fd = ::open(QFile::encodeName(hostPath).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.outcome = errno == ENOENT ? Outcome::Missing : Outcome::Refused;
        return result;
    }
    result.outcome = Outcome::Refused;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes) {
        // Read to one byte past the bound: a file that grows meanwhile (or a
        // kernel file whose size reads 0) is still held to it.
        QByteArray bytes(qsizetype(std::min<qint64>(maxBytes, st.st_size > 0 ? st.st_size : 4096)) +
                             1,
                         Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            if (total == bytes.size()) {
                if (total > maxBytes)
                    break;
                bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, total * 2)));
            }
            const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                total = -1;
                break;
            }
            if (got == 0)
                break;
            total += got;
        }
        if (total >= 0 && total <= maxBytes) {
            bytes.truncate(qsizetype(total));
            result.bytes = std::move(bytes);
            result.outcome = Outcome::Read;
        }
    }
    ::close(fd);
    return result;
}

} // namespace veridon
