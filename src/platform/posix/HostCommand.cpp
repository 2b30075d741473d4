/*
 * Runs a host program to completion with given bytes on its standard input and gathers its exit
 * code, standard output and error output. A failed start, a run past the timeout and an abnormal
 * end become TaskSchedulerError. A non-zero exit code is returned for the caller to judge.
 */
#include "platform/posix/HostCommand.h"

#include "platform/TaskScheduler.h"

#include <QProcess>

namespace veridon {

constexpr int kTimeoutMs = 60000;

QString HostCommandResult::complaint() const
{
    // Only the first line of the trimmed error output is kept, so a multi-line message shrinks to
    // its opening line.
    const QString said = QString::fromLocal8Bit(errors).trimmed().section(u'\n', 0, 0);
    return said.isEmpty() ? QStringLiteral("exit code %1").arg(exitCode) : said;
}

HostCommandResult runHostCommand(const QString& program, const QStringList& arguments,
                                 const QByteArray& input)
{
    const QString shown = (QStringList(program) + arguments).join(u' ');
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kTimeoutMs))
        throw TaskSchedulerError("Cannot run " + shown.toStdString() + ": " +
                                 process.errorString().toStdString());
    process.write(input);
    // Closing the write channel marks the end of input, so a program that reads its standard input
    // to the end can finish.
    process.closeWriteChannel();
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw TaskSchedulerError(shown.toStdString() + " did not finish.");
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw TaskSchedulerError(shown.toStdString() + " was killed.");
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace veridon
