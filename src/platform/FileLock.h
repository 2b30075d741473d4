#pragma once

#include <QString>
#include <chrono>

namespace veridon {

// An exclusive lock between processes on a lock file beside what it guards
// (created when missing, kept after), held from construction to destruction.
// The system drops it when its holder ends, so a crash leaves no stale lock.
// A link in the lock file's place is never followed, a FIFO never waited on.
// A holder keeps it for moments: one that stopped for longer than kPatience
// does not stop us. Linux: flock(2); Windows: LockFileEx.
class FileLock
{
public:
    enum class Failure
    {
        Throw, // std::runtime_error naming the file
        GoOn,  // nothing is locked; locked() says so and the caller decides
    };

    explicit FileLock(const QString& lockPath, Failure onFailure = Failure::Throw);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return m_fd >= 0; }

    static constexpr std::chrono::seconds kPatience{10};

private:
    int m_fd = -1;
};

// Makes what was written to the file system that holds `hostFolder` durable,
// file contents and names alike (syncfs; on Windows FlushFileBuffers of the
// volume). False when the system reports a failure.
bool syncFileSystem(const QString& hostFolder);

} // namespace veridon
