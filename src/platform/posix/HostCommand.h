#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace veridon {

struct HostCommandResult
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;

    // The first line of what the command said on its error output, else its
    // exit code: for messages.
    QString complaint() const;
};

// Runs a host program (looked up on PATH) with `input` on its standard input
// and waits for it. Throws TaskSchedulerError when it cannot be started, is
// killed or does not end within a minute.
HostCommandResult runHostCommand(const QString& program, const QStringList& arguments,
                                 const QByteArray& input = {});

} // namespace veridon
