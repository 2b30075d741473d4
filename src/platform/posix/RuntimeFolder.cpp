/*
 * Picks the per-user folder for locks and sockets. It uses $XDG_RUNTIME_DIR when that is an
 * absolute path to a folder this user owns. Otherwise it uses a per-uid folder under /tmp, created
 * if needed, and accepts it only if it is a real directory owned by this user with no group or
 * other permission bits.
 */
#include "platform/posix/RuntimeFolder.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace veridon {
namespace {

bool isOwnFolder(const QByteArray& path, bool followLink)
{
    struct stat info
    {
    };
    // followLink selects stat for the XDG value and lstat for the fallback, where a symlink must
    // not pass as a directory.
    const int rc = followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info);
    return rc == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

QString userRuntimeFolder(QString* error)
{
    // The session manager makes $XDG_RUNTIME_DIR private to the user; a value
    // that does not name such a folder is ignored, as the XDG rules ask.
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg == '/' && isOwnFolder(QByteArray(xdg), true))
        return QFile::decodeName(QByteArray(xdg));

    const QByteArray fallback = "/tmp/teliq-veridon-" + QByteArray::number(::getuid());
    // EEXIST is accepted so a folder left by an earlier run is reused; the checks below decide
    // whether it may be.
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error =
                QStringLiteral("Cannot create the runtime folder %1: %2")
                    .arg(QFile::decodeName(fallback), QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat info
    {
    };
    // Example: mode 0755 gives 0755 & 077 = 055, so the folder is refused; 0700 gives 0 and
    // passes.
    if (!isOwnFolder(fallback, false) || ::lstat(fallback.constData(), &info) != 0 ||
        (info.st_mode & 077) != 0) {
        if (error)
            *error = QStringLiteral("The runtime folder %1 is not a private folder of this user")
                         .arg(QFile::decodeName(fallback));
        return {};
    }
    return QFile::decodeName(fallback);
}

} // namespace veridon
