#pragma once

#include <QString>
#include <chrono>

namespace veridon {

// An exclusive lock between processes, held from construction to destruction,
// on a lock file beside what it guards (created when missing, kept after). The
// system drops it when the holder ends, so a crash leaves no stale lock. Waits
// while another process holds it, up to kPatience. When the lock file cannot be
// opened (a folder we may not write) or the wait runs out, nothing is locked:
// `locked()` says so, and the caller decides whether to go on.
class FileLock
{
public:
    explicit FileLock(const QString& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return m_fd >= 0; }

    static constexpr std::chrono::seconds kPatience{10};

private:
    int m_fd = -1;
};

} // namespace veridon
