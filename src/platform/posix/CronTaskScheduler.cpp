/*
 * Keeps weekly tasks as lines of the user's crontab. Each public method reads the whole table
 * through readTable, changes only the lines that end with the task's marker, and writes the full
 * list back through writeTable. A failed read throws before anything is written, so the user's
 * table is never replaced by a partial one. NewTaskWeekly builds the command from shell-quoted
 * words placed after the five time fields. EditTask swaps only the time fields and keeps the
 * command text. DeleteTask writes only when it removed a line, and readSchedule reports the first
 * marked line it finds.
 */
#include "platform/posix/CronTaskScheduler.h"

#include "platform/posix/HostCommand.h"

#include <QRegularExpression>

namespace veridon {
namespace {

QByteArray markerOf(const QString& taskName)
{
    // The leading " #" makes the marker a shell comment that the command ignores. Lines are
    // matched with endsWith, so the marker must stay the last thing on its line.
    return " # veridon-task:" + taskUnitName(taskName).toUtf8();
}

// The table as lines without their line feeds; a final line feed ends the last
// line rather than starting an empty one.
QList<QByteArray> linesOf(const QByteArray& table)
{
    // For example, "a\nb\n" splits into "a", "b" and "", and the empty last element is dropped. An
    // empty table gives [""], which becomes an empty list.
    QList<QByteArray> lines = table.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// One word for /bin/sh, single-quoted. Cron turns every "%" of a command into a
// line break, and not every cron honours "\%", so a "%" never appears: the
// shell makes it with printf.
QString shellWord(const QString& text)
{
    // For example, it's becomes 'it'\''s'. For a "%", the quote is closed, printf's output is
    // inserted in double quotes, and the quote is reopened, so the "%" itself never reaches cron.
    QString word = QStringLiteral("'");
    for (QChar c : text) {
        if (c == u'\'')
            word += QLatin1String("'\\''");
        else if (c == u'%')
            word += QLatin1String("'\"$(printf '\\045')\"'");
        else
            word += c;
    }
    return word + u'\'';
}

QByteArray timeFields(const WeeklyTime& time)
{
    // Cron counts Sunday as 0, while dayNumber gives Sunday 7. For example, day 7, hour 3, minute
    // 30 gives "30 3 * * 0".
    return QByteArray::number(time.minute) + ' ' + QByteArray::number(time.hour) + " * * " +
           QByteArray::number(time.dayOfWeek % 7);
}

// Splits a cron line into its five time fields and the command.
const QRegularExpression& entryPattern()
{
    // Captures 1 to 5 are minute, hour, day of month, month and day of week. Capture 6 is the rest
    // of the line, marker included.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(.*)$"));
    return pattern;
}

int dayNumber(const QString& field)
{
    static const QStringList names = {
        QStringLiteral("sun"), QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
        QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat")};
    bool numeric = false;
    const int number = field.toInt(&numeric);
    // A day name is matched without regard to case, so "Mon" gives 1. An unknown name gives -1 and
    // falls to 0 below.
    const int cronDay = numeric ? number : int(names.indexOf(field.toLower()));
    if (cronDay < 0 || cronDay > 7)
        return 0;
    // 0 stands for an unreadable day. Cron's 0 and 7 both become 7, so "sun" and "7" read the
    // same.
    return cronDay == 0 ? 7 : cronDay;
}

std::optional<WeeklyTime> parseFields(const QRegularExpressionMatch& entry)
{
    bool minuteOk = false;
    bool hourOk = false;
    // WeeklyTime is built in the order day, hour, minute.
    WeeklyTime time{dayNumber(entry.captured(5)), entry.captured(2).toInt(&hourOk),
                    entry.captured(1).toInt(&minuteOk)};
    if (!minuteOk || !hourOk || entry.captured(3) != u"*" || entry.captured(4) != u"*" ||
        !time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

QByteArray CronTaskScheduler::readTable()
{
    const HostCommandResult result =
        runHostCommand(QStringLiteral("crontab"), {QStringLiteral("-l")});
    if (result.exitCode == 0)
        return result.output;
    // Only "no crontab for <user>" means empty: after any other failure,
    // writing would throw the user's own lines away.
    if (result.output.isEmpty() && result.errors.contains("no crontab"))
        return {};
    throw TaskSchedulerError("crontab -l failed: " + result.complaint().toStdString());
}

void CronTaskScheduler::writeTable(const QList<QByteArray>& lines)
{
    QByteArray table;
    // Every line gets its line feed back, so the written table ends with one, which linesOf strips
    // again on the next read.
    for (const QByteArray& line : lines)
        table += line + '\n';
    const HostCommandResult result =
        runHostCommand(QStringLiteral("crontab"), {QStringLiteral("-")}, table);
    if (result.exitCode != 0)
        throw TaskSchedulerError("crontab - failed: " + result.complaint().toStdString());
}

void CronTaskScheduler::NewTaskWeekly(const QString& taskName, const TaskCommand& command,
                                      const WeeklyTime& time)
{
    const QByteArray marker = markerOf(taskName);
    // Both checks run before the table is read, so bad input throws without touching the crontab.
    checkCommand(command);
    checkTime(time);
    QStringList words;
    for (const auto& [name, value] : command.environment)
        words << name + u'=' + shellWord(value);
    words << shellWord(command.program);
    for (const QString& argument : command.arguments)
        words << shellWord(argument);

    QList<QByteArray> lines = linesOf(readTable());
    // Any older line for this task is removed first, so repeated calls leave exactly one line,
    // appended at the end.
    lines.removeIf([&](const QByteArray& line) { return line.endsWith(marker); });
    lines << timeFields(time) + ' ' + words.join(u' ').toLocal8Bit() + marker;
    writeTable(lines);
}

void CronTaskScheduler::EditTask(const QString& taskName, const WeeklyTime& time)
{
    const QByteArray marker = markerOf(taskName);
    checkTime(time);
    QList<QByteArray> lines = linesOf(readTable());
    bool found = false;
    for (QByteArray& line : lines) {
        const QRegularExpressionMatch entry = entryPattern().match(QString::fromLocal8Bit(line));
        // Capture 6 still holds the command and the marker, so the rewritten line keeps both.
        // Every marked line that matches is updated.
        if (line.endsWith(marker) && entry.hasMatch()) {
            line = timeFields(time) + ' ' + entry.captured(6).toLocal8Bit();
            found = true;
        }
    }
    // A marked line that the pattern cannot split, such as a short "@weekly" line, leaves found
    // false and throws.
    if (!found)
        throw TaskSchedulerError("There is no task \"" + taskName.toStdString() + "\".");
    writeTable(lines);
}

void CronTaskScheduler::DeleteTask(const QString& taskName)
{
    const QByteArray marker = markerOf(taskName);
    QList<QByteArray> lines = linesOf(readTable());
    // A task that does not exist writes nothing, but a failing read still throws.
    if (lines.removeIf([&](const QByteArray& line) { return line.endsWith(marker); }) > 0)
        writeTable(lines);
}

TaskScheduler::Schedule CronTaskScheduler::readSchedule(const QString& taskName)
{
    const QByteArray marker = markerOf(taskName);
    Schedule schedule;
    for (const QByteArray& line : linesOf(readTable())) {
        if (!line.endsWith(marker))
            continue;
        const QRegularExpressionMatch entry = entryPattern().match(QString::fromLocal8Bit(line));
        // exists is set even when the fields are not a plain weekly time; weekly then stays
        // nullopt.
        schedule.exists = true;
        if (entry.hasMatch()) {
            schedule.weekly = parseFields(entry);
            schedule.written = QStringList({entry.captured(1), entry.captured(2), entry.captured(3),
                                            entry.captured(4), entry.captured(5)})
                                   .join(u' ');
        } else { // "@weekly" and the like
            // Keeps only the first word, for example "@weekly".
            schedule.written = QString::fromLocal8Bit(line).simplified().section(u' ', 0, 0);
        }
        return schedule;
    }
    return schedule;
}

} // namespace veridon
