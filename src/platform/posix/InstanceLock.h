#pragma once

#include <QString>

namespace veridon {

// An exclusive, non-blocking flock on a lock file, held until the object goes.
// The kernel drops it when the process ends in any way, so a lock file left by
// a crashed process is free again.
class InstanceLock
{
public:
    enum class State
    {
        Held,  // this object holds the lock
        Taken, // another open file holds it
        Error, // the lock file cannot be opened (errorText says why)
    };

    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return m_state; }
    const QString& errorText() const { return m_error; }

private:
    int m_fd = -1;
    State m_state = State::Error;
    QString m_error;
};

} // namespace veridon
