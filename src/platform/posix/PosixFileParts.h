#pragma once

#include "platform/FileSystem.h"
#include "platform/posix/UniqueFd.h"

#include <sys/stat.h>
#include <unistd.h>

namespace veridon {

// The FileError an errno value stands for.
FileError errorFromErrno(int error);

// Fills `entry` (all but its name) from a stat of the item; `isLink` tells that
// the item was reached through a link (or is one).
void describeItem(const struct stat& st, bool isLink, const char* name, FileEntry& entry);
// Which file a stat describes, as it is now.
FileVersion versionOf(const struct stat& st);

// Pseudo file systems of the host (/proc, /sys, /dev, /run): never listed or
// changed, whatever path leads there.
bool isPseudoFolder(const QByteArray& host);

// A sequential reader over an open plain file.
class PosixFileReader final : public FileReader
{
public:
    PosixFileReader(int fd, const struct stat& st);
    qint64 read(char* buffer, qint64 capacity) override;
    quint64 size() const override { return m_size; }
    FileVersion version() const override { return m_version; }

private:
    UniqueFd m_fd;
    quint64 m_size;
    FileVersion m_version;
};

} // namespace veridon
