#pragma once

#include "platform/posix/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace veridon {

// A folder below one of the user's base folders (XDG_DATA_HOME, XDG_CONFIG_HOME)
// held open, for writing the user's desktop settings without ever going through
// a symbolic link: the base is taken wherever it points (the user's own setup),
// every folder below it and every file named inside must be the real thing.
// Run as root over another user's home, what it creates belongs to the owner
// of the folder it is created in, and a replaced file keeps its owner and mode.
// Failures throw std::runtime_error naming the path and the cause.
class UserFolder
{
public:
    // The folder `below` (names separated by "/") inside `base`; missing
    // folders are created when `create`, else the answer is nullptr.
    static std::unique_ptr<UserFolder> open(const QString& base, const QString& below, bool create);

    const QString& path() const { return m_path; }
    QString pathOf(const QString& name) const;

    // A regular file's bytes; nothing when there is no such entry.
    std::optional<QByteArray> read(const QString& name, qint64 maxBytes) const;
    // Puts `bytes` in place of `name` atomically (a temporary file beside it,
    // synced, then renamed over). A new file gets `mode`. A link, folder or
    // special file in the name's place is refused.
    void write(const QString& name, const QByteArray& bytes, mode_t mode) const;
    // Deletes the regular file `name`; false when there is none. A link or
    // anything else in its place is refused.
    bool remove(const QString& name) const;

private:
    UserFolder(UniqueFd fd, QString path);

    // The entry's status without following a link; nothing when missing.
    std::optional<struct stat> entry(const QString& name) const;

    UniqueFd m_fd;
    QString m_path;
};

} // namespace veridon
