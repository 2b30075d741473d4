#pragma once

#include "platform/HostFileError.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QFile;

namespace veridon {

// Whole-file access for our own parsers of the environment's files and of our own
// files (registry files, ini and language files, URL-cache indexes and cookie
// files, archives). Only a regular file is read: a FIFO, socket, device or folder
// is refused at once, never waited on and never opened; so is a file larger than
// `maxBytes`, before anything is allocated. Memory follows the file's real size,
// never a size it claims, and reading stops at the size the file had when it was
// opened. Symbolic links are followed. Failures throw HostFileError naming the file.

// The whole content of the file.
QByteArray readHostFile(const QString& hostPath, qint64 maxBytes);

// The whole content, or nothing when the file cannot be read for any reason.
std::optional<QByteArray> readHostFileIfAny(const QString& hostPath, qint64 maxBytes);

// Opens the file read-only into `file`, for readers that seek and read in place.
// `file` has no file name afterwards; it owns the descriptor.
void openHostFile(QFile& file, const QString& hostPath, qint64 maxBytes);

// Replaces the file atomically with `bytes` (see FileReplacement), keeping the
// owner, group and mode of the file it replaces.
void replaceHostFile(const QString& hostPath, const QByteArray& bytes);

} // namespace veridon
