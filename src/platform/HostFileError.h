#pragma once

#include <QString>
#include <stdexcept>

namespace veridon {

// Why a host file (one of the environment's files or one of our own) was refused,
// could not be read or could not be replaced. The text names the file and the
// cause: "Cannot read /home/ann/.wine/system.reg: not a regular file".
class HostFileError : public std::runtime_error
{
public:
    enum class Cause
    {
        Missing,    // nothing of that name
        NotRegular, // a folder, FIFO, socket or device
        TooLarge,   // beyond the reader's size bound
        Failed,     // the system refused (permissions, disk full...)
    };

    HostFileError(Cause cause, const QString& path, const QString& message)
        : std::runtime_error(message.toStdString()), m_cause(cause), m_path(path)
    {
    }

    Cause cause() const { return m_cause; }
    const QString& path() const { return m_path; }

private:
    Cause m_cause;
    QString m_path;
};

} // namespace veridon
