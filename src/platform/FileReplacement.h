#pragma once

#include "platform/HostFileError.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace veridon {

// The new content of a host file, written into a temporary file in the same folder
// and put in the file's place by commit(): readers see the old file or the new
// one, never a part, and a crash leaves the old one. The new file keeps the owner,
// group and mode of the file it replaces, so a run as root never takes a user's
// file over; when they cannot be kept the commit fails and the old file stays. A
// new file gets mode 0666 less the umask. A symbolic link in the file's place is
// itself replaced, as Wine replaces its registry files, never written through (the
// new file keeps the link's owner and its target's mode). Destroyed without a
// commit, the temporary file is removed and the old file left as it was.
class FileReplacement
{
public:
    // `tempPrefix` starts the temporary file's name (default: "." and the file's
    // name). Throws HostFileError when no temporary file can be made.
    explicit FileReplacement(const QString& hostPath, const QByteArray& tempPrefix = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary file, open for reading and writing.
    QFile& file() { return m_file; }
    // Writes all of `bytes` at the current position; throws HostFileError.
    void write(const QByteArray& bytes);
    // Flushes the temporary file, gives it the old file's owner, group and mode
    // and renames it over the file; with `sync`, the file and the new name reach
    // the disk before it returns (a caller that writes many files syncs them
    // together instead). Throws HostFileError.
    void commit(bool sync = true);

private:
    [[noreturn]] void fail(const QString& reason,
                           HostFileError::Cause cause = HostFileError::Cause::Failed) const;

    QString m_path;
    QByteArray m_hostPath;
    QByteArray m_tempPath;
    QFile m_file;
    bool m_committed = false;
};

} // namespace veridon
