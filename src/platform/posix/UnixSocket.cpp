#include "platform/posix/UnixSocket.h"

#include <QFile>
#include <cstring>
#include <sys/socket.h>

namespace veridon {

std::optional<sockaddr_un> unixAddress(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    // sun_path must keep its terminating zero: a longer path would name
    // another socket.
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return address;
}

} // namespace veridon
