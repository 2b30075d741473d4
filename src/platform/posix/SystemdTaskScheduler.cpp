/*
 * Schedules weekly tasks as systemd user units. Each task gets a oneshot .service holding its
 * environment and command, and a .timer with an OnCalendar line; both are written atomically into
 * the unit folder and activated with systemctl --user. Values are escaped so that systemd's %
 * specifiers and $ expansion give back the original text. readSchedule reads the timer back, and
 * parseCalendar accepts the calendar form writeTimer produces.
 */
#include "platform/posix/SystemdTaskScheduler.h"

#include "platform/posix/HostCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace veridon {
namespace {

// Indexed by dayOfWeek - 1, so day 1 is Monday and day 7 is Sunday.
const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

void systemctl(const QStringList& arguments)
{
    const HostCommandResult result = runHostCommand(
        QStringLiteral("systemctl"), QStringList(QStringLiteral("--user")) + arguments);
    // Any nonzero exit becomes a TaskSchedulerError carrying the command line and the command's
    // complaint text.
    if (result.exitCode != 0)
        throw TaskSchedulerError("systemctl --user " + arguments.join(u' ').toStdString() +
                                 " failed: " + result.complaint().toStdString());
}

// Unit files expand "%" specifiers in every value.
QString withoutSpecifiers(QString text)
{
    return text.replace(u'%', QLatin1String("%%"));
}

// A double-quoted word of a unit file, C escapes for "\" and '"'. Arguments
// after the executable also expand "$NAME", hence `dollars`.
QString quoted(const QString& text, bool dollars)
{
    // Example: a%b"c$ with dollars set becomes "a%%b\"c$$", which systemd reads back as a%b"c$.
    QString word = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            word += u'\\';
        else if (c == u'%')
            word += u'%';
        else if (c == u'$' && dollars)
            word += u'$';
        word += c;
    }
    return word + u'"';
}

// ExecStart=: systemd refuses an executable path holding quotes or a
// backslash, so such a program is started through the shell, where the path is
// an argument like any other.
QString execStart(const TaskCommand& command)
{
    QStringList words;
    if (command.program.contains(u'"') || command.program.contains(u'\'') ||
        command.program.contains(u'\\')) {
        // The script is quoted with dollars set, so systemd hands the shell exec "$0" "$@". The
        // program becomes $0 and the task's arguments become $@, so the shell runs the path
        // without parsing it.
        words << QStringLiteral("/bin/sh") << QStringLiteral("-c")
              << quoted(QStringLiteral("exec \"$0\" \"$@\""), true)
              << quoted(command.program, true);
    } else {
        words << quoted(command.program, false);
    }
    for (const QString& argument : command.arguments)
        words << quoted(argument, true);
    return words.join(u' ');
}

void writeUnit(const QString& path, const QString& text)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // previous unit intact.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TaskSchedulerError("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

QString header(const QString& taskName)
{
    return QStringLiteral("# The task \"%1\" of Teliq Veridon; the program rewrites this file.\n"
                          "[Unit]\nDescription=%1\n\n")
        .arg(withoutSpecifiers(taskName));
}

std::optional<WeeklyTime> parseCalendar(const QString& calendar)
{
    // Accepts the form writeTimer writes, with the seconds optional. For example, "Wed *-*-*
    // 07:30" gives dayOfWeek 3, hour 7, minute 30; any other calendar yields no result.
    static const QRegularExpression weekly(
        QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) \\*-\\*-\\* (\\d\\d):(\\d\\d)(:00)?$"));
    const QRegularExpressionMatch match = weekly.match(calendar);
    if (!match.hasMatch())
        return std::nullopt;
    WeeklyTime time;
    for (int day = 0; day < 7; ++day) {
        if (match.captured(1) == QLatin1String(kDays[day]))
            time.dayOfWeek = day + 1;
    }
    time.hour = match.captured(2).toInt();
    time.minute = match.captured(3).toInt();
    // Values that match the pattern but fail WeeklyTime::isValid, such as 25:00, are rejected.
    return time.isValid() ? std::optional(time) : std::nullopt;
}

} // namespace

SystemdTaskScheduler::SystemdTaskScheduler(QString unitDir) : m_unitDir(std::move(unitDir)) {}

QString SystemdTaskScheduler::userUnitDir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored, and ~/.config is used instead.
    if (!base.startsWith(u'/'))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/systemd/user");
}

QString SystemdTaskScheduler::unitPath(const QString& unit, const char* suffix) const
{
    return m_unitDir + u'/' + unit + QLatin1String(suffix);
}

void SystemdTaskScheduler::writeTimer(const QString& taskName, const QString& unit,
                                      const WeeklyTime& time) const
{
    // Example: dayOfWeek 3, hour 7 and minute 5 write "OnCalendar=Wed *-*-* 07:05:00"; the zero
    // padding keeps the line readable by parseCalendar.
    writeUnit(unitPath(unit, ".timer"),
              header(taskName) +
                  QStringLiteral("[Timer]\nOnCalendar=%1 *-*-* %2:%3:00\nUnit=%4.service\n\n"
                                 "[Install]\nWantedBy=timers.target\n")
                      .arg(QLatin1String(kDays[time.dayOfWeek - 1]))
                      .arg(time.hour, 2, 10, QLatin1Char('0'))
                      .arg(time.minute, 2, 10, QLatin1Char('0'))
                      .arg(unit));
}

void SystemdTaskScheduler::NewTaskWeekly(const QString& taskName, const TaskCommand& command,
                                         const WeeklyTime& time)
{
    // All checks run before the folder or any file is touched, so a rejected task leaves nothing
    // behind.
    const QString unit = taskUnitName(taskName);
    checkCommand(command);
    checkTime(time);
    if (!QDir().mkpath(m_unitDir))
        throw TaskSchedulerError("Cannot create " + m_unitDir.toStdString() + ".");

    // Taken before the files are written, since afterwards the timer always exists.
    const bool replacing = QFile::exists(unitPath(unit, ".timer"));
    QString service = header(taskName) + QStringLiteral("[Service]\nType=oneshot\n");
    for (const auto& [name, value] : command.environment)
        service += QStringLiteral("Environment=%1\n").arg(quoted(name + u'=' + value, false));
    service += QStringLiteral("ExecStart=%1\n").arg(execStart(command));
    // The service is written before the timer, so a failed service write leaves no new timer
    // naming it.
    writeUnit(unitPath(unit, ".service"), service);
    writeTimer(taskName, unit, time);
    try {
        // daemon-reload comes before enable so systemd sees the new or changed unit files.
        systemctl({QStringLiteral("daemon-reload")});
        systemctl(
            {QStringLiteral("enable"), QStringLiteral("--now"), unit + QStringLiteral(".timer")});
        if (replacing) // running already: it takes the new calendar when restarted
            systemctl({QStringLiteral("try-restart"), unit + QStringLiteral(".timer")});
    } catch (const TaskSchedulerError&) {
        // No half-made task: one that exists but never runs would not be made again.
        QFile::remove(unitPath(unit, ".timer"));
        QFile::remove(unitPath(unit, ".service"));
        try {
            systemctl({QStringLiteral("daemon-reload")});
        } catch (const TaskSchedulerError&) {
            // The first failure is the one to report.
        }
        // Rethrows the original systemctl error after the cleanup, even when the cleanup reload
        // also failed.
        throw;
    }
}

void SystemdTaskScheduler::EditTask(const QString& taskName, const WeeklyTime& time)
{
    const QString unit = taskUnitName(taskName);
    checkTime(time);
    // Only the timer is rewritten; the service, with its command and environment, stays as
    // NewTaskWeekly wrote it.
    if (!QFile::exists(unitPath(unit, ".timer")))
        throw TaskSchedulerError("There is no task \"" + taskName.toStdString() + "\".");
    writeTimer(taskName, unit, time);
    systemctl({QStringLiteral("daemon-reload")});
    // A running timer computes its next start when (re)started; a timer the
    // user stopped stays stopped.
    systemctl({QStringLiteral("try-restart"), unit + QStringLiteral(".timer")});
}

void SystemdTaskScheduler::DeleteTask(const QString& taskName)
{
    const QString unit = taskUnitName(taskName);
    const QString timer = unitPath(unit, ".timer");
    const QString service = unitPath(unit, ".service");
    // Deleting a task that has no units does nothing, so a second call is harmless.
    if (!QFile::exists(timer) && !QFile::exists(service))
        return;
    // The timer is stopped and disabled while its unit file still exists.
    if (QFile::exists(timer))
        systemctl(
            {QStringLiteral("disable"), QStringLiteral("--now"), unit + QStringLiteral(".timer")});
    // A failed removal throws before daemon-reload, leaving the remaining file in place.
    if ((QFile::exists(timer) && !QFile::remove(timer)) ||
        (QFile::exists(service) && !QFile::remove(service)))
        throw TaskSchedulerError("Cannot remove the units of \"" + taskName.toStdString() +
                                 "\" from " + m_unitDir.toStdString() + ".");
    systemctl({QStringLiteral("daemon-reload")});
}

TaskScheduler::Schedule SystemdTaskScheduler::readSchedule(const QString& taskName)
{
    const QString path = unitPath(taskUnitName(taskName), ".timer");
    QFile file(path);
    Schedule schedule;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return schedule;
    // A timer file without any OnCalendar line still counts as existing, with an empty written
    // text and no weekly time.
    schedule.exists = true;
    QStringList calendars;
    // At most 64 KiB are read. Each line's key is the text before its first '=', and the value
    // keeps any later '='.
    for (const QByteArray& line : file.read(64 * 1024).split('\n')) {
        const QString setting = QString::fromUtf8(line);
        if (setting.section(u'=', 0, 0).trimmed() == u"OnCalendar")
            calendars << setting.section(u'=', 1).trimmed();
    }
    // weekly is set only when there is exactly one OnCalendar line and parseCalendar accepts it.
    // written always lists every calendar found, joined by "; ", so a hand-edited timer can still
    // be shown.
    if (calendars.size() == 1)
        schedule.weekly = parseCalendar(calendars.first());
    schedule.written = calendars.join(QLatin1String("; "));
    return schedule;
}

} // namespace veridon
