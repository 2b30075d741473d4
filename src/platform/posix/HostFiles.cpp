/*
 * Reads host files through openRegularFile within a byte bound, mapping each failure to a
 * HostFileError cause, and replaces a file's content through FileReplacement. Reading checks the
 * size reported at open before any byte is read. It then fills a buffer of that size, or grows one
 * for files that report no size.
 */
#include "platform/HostFiles.h"

#include "platform/FileReplacement.h"
#include "platform/posix/OpenRegularFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace veridon {
namespace {

UniqueFd openForReading(const QString& hostPath, qint64 maxBytes, struct stat& st)
{
    int error = 0;
    UniqueFd fd = openRegularFile(QFile::encodeName(hostPath).constData(), st, error);
    if (!fd.isValid()) {
        if (error == kNotRegularFile)
            throw HostFileError(HostFileError::Cause::NotRegular, hostPath,
                                QStringLiteral("Cannot read %1: not a regular file").arg(hostPath));
        // ENOENT and ENOTDIR both mean no item at that path, so they count as Missing; any other
        // errno counts as Failed.
        const auto cause = error == ENOENT || error == ENOTDIR ? HostFileError::Cause::Missing
                                                               : HostFileError::Cause::Failed;
        throw HostFileError(
            cause, hostPath,
            QStringLiteral("Cannot read %1: %2").arg(hostPath, qt_error_string(error)));
    }
    // The bound is checked against the size at open time; a file that grows afterwards is still
    // read only up to that size.
    if (st.st_size > maxBytes)
        throw HostFileError(HostFileError::Cause::TooLarge, hostPath,
                            QStringLiteral("Cannot read %1: too large (%2 bytes, at most %3)")
                                .arg(hostPath)
                                .arg(qint64(st.st_size))
                                .arg(maxBytes));
    return fd;
}

} // namespace

QByteArray readHostFile(const QString& hostPath, qint64 maxBytes)
{
    struct stat st
    {
    };
    const UniqueFd fd = openForReading(hostPath, maxBytes, st);
    // Kernel files (/proc) report no size: they are read to their end, still
    // within the bound.
    const bool sizeless = st.st_size == 0;
    QByteArray bytes(qsizetype(sizeless ? std::min<qint64>(maxBytes, 4096) : st.st_size),
                     Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // Example with maxBytes 10000 and a sizeless file: the buffer grows 4096, 8192, 10000,
            // and reading then stops even if more remains. A sized file stops once its reported
            // size is filled.
            if (!sizeless || filled >= maxBytes)
                break;
            bytes.resize(qsizetype(std::min<qint64>(maxBytes, qint64(filled) * 2)));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw HostFileError(
                HostFileError::Cause::Failed, hostPath,
                QStringLiteral("Cannot read %1: %2").arg(hostPath, qt_error_string(errno)));
        if (got == 0)
            break; // shrunk since it was opened
        filled += got;
    }
    // Drops the unfilled tail when the file ended early.
    bytes.truncate(filled);
    return bytes;
}

std::optional<QByteArray> readHostFileIfAny(const QString& hostPath, qint64 maxBytes)
{
    try {
        return readHostFile(hostPath, maxBytes);
    } catch (const HostFileError&) {
        // Only HostFileError is caught, so any other exception still propagates.
        return std::nullopt;
    }
}

void openHostFile(QFile& file, const QString& hostPath, qint64 maxBytes)
{
    struct stat st
    {
    };
    UniqueFd fd = openForReading(hostPath, maxBytes, st);
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw HostFileError(HostFileError::Cause::Failed, hostPath,
                            QStringLiteral("Cannot read %1: %2").arg(hostPath, file.errorString()));
    // On success the QFile owns the descriptor and closes it, so the UniqueFd gives it up; on
    // failure the UniqueFd keeps it and closes it.
    fd.release();
}

void replaceHostFile(const QString& hostPath, const QByteArray& bytes)
{
    FileReplacement replacement(hostPath);
    replacement.write(bytes);
    replacement.commit();
}

} // namespace veridon
