#pragma once

#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

namespace veridon {

// Owns a file descriptor.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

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
    Fd m_fd;
    quint64 m_size;
    FileVersion m_version;
};

} // namespace veridon
