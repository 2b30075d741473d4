#pragma once

#include <QByteArray>
#include <QString>

namespace veridon {

// A host file read whole, the way readers of own and host files must read: a
// regular file only (symbolic links followed), within a size bound, without
// ever blocking on a FIFO or a device.
struct RegularFileRead
{
    enum class Outcome
    {
        Read,
        Missing, // nothing there (a dangling link included)
        Refused, // not a regular file, larger than the bound, or unreadable
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;

    bool ok() const { return outcome == Outcome::Read; }
};

RegularFileRead readRegularFile(const QString& hostPath, qint64 maxBytes);

} // namespace veridon
