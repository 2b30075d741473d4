/*
 * Holds the scheduler-independent parts of the weekly tasks: checking times and commands before a
 * scheduler writes them, deriving a task's unit name, and formatting a schedule for display. The
 * public reads IsTaskExist, GetTaskTime and taskTime each make one call to the subclass's
 * readSchedule and use only part of its result.
 */
#include "platform/TaskScheduler.h"

#include <QRegularExpression>

namespace veridon {
namespace {

// Indexed by dayOfWeek - 1, so index 0 is QDate's day 1, Monday.
const char* const kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};

// C0 control characters, tab and line breaks included, and DEL count as control characters;
// characters from 0x80 up do not.
bool hasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

WeeklyTime WeeklyTime::on(const QDate& date, int hour, int minute)
{
    // QDate::dayOfWeek gives 0 for an invalid date, which isValid then rejects.
    return {date.dayOfWeek(), hour, minute};
}

bool WeeklyTime::isValid() const
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59;
}

QString weeklyTimeText(const WeeklyTime& time)
{
    // Expects a time that passes isValid, because dayOfWeek - 1 indexes kDayNames; an hour of 9
    // and a minute of 5 are zero-padded to "09:05".
    return QStringLiteral("Every %1 at %2:%3")
        .arg(QLatin1String(kDayNames[time.dayOfWeek - 1]))
        .arg(time.hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute, 2, 10, QLatin1Char('0'));
}

QString taskUnitName(const QString& taskName)
{
    // Example: "  My__Task!.JOB" loses ".JOB". The leading spaces add nothing, because a dash may
    // not start the name. "__" becomes one dash, and the dash from the trailing "!" is cut, giving
    // "my-task".
    QString base = taskName;
    if (base.endsWith(QLatin1String(".job"), Qt::CaseInsensitive))
        base.chop(4);
    QString unit;
    for (QChar c : base) {
        const QChar lower = c.toLower();
        if ((lower >= u'a' && lower <= u'z') || (lower >= u'0' && lower <= u'9'))
            unit += lower;
        else if (!unit.isEmpty() && !unit.endsWith(u'-'))
            unit += u'-';
    }
    while (unit.endsWith(u'-'))
        unit.chop(1);
    // A name with no letter or digit, such as "***.job", leaves nothing and throws.
    if (unit.isEmpty())
        throw TaskSchedulerError("No task can be named after \"" + taskName.toStdString() + "\".");
    return unit;
}

bool TaskScheduler::IsTaskExist(const QString& taskName)
{
    return readSchedule(taskName).exists;
}

QString TaskScheduler::GetTaskTime(const QString& taskName)
{
    const Schedule schedule = readSchedule(taskName);
    if (!schedule.exists)
        return QStringLiteral("N/A");
    // A recognised weekly schedule is put in the program's own words; any other schedule is shown
    // as the scheduler wrote it.
    return schedule.weekly ? weeklyTimeText(*schedule.weekly) : schedule.written;
}

std::optional<WeeklyTime> TaskScheduler::taskTime(const QString& taskName)
{
    return readSchedule(taskName).weekly;
}

void TaskScheduler::checkCommand(const TaskCommand& command)
{
    if (!command.program.startsWith(u'/'))
        throw TaskSchedulerError("A task needs the program's absolute path, not \"" +
                                 command.program.toStdString() + "\".");
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Control characters are gathered across the program, the arguments and the values and
    // reported once at the end, so a bad environment name is thrown first even when a control
    // character came earlier.
    bool control = hasControlCharacter(command.program);
    for (const QString& argument : command.arguments)
        control = control || hasControlCharacter(argument);
    for (const auto& [name, value] : command.environment) {
        if (!plainName.match(name).hasMatch())
            throw TaskSchedulerError("\"" + name.toStdString() +
                                     "\" cannot be an environment variable of a task.");
        control = control || hasControlCharacter(value);
    }
    if (control)
        throw TaskSchedulerError(
            "A task cannot start a command whose path, arguments or environment hold a line "
            "break or another control character.");
}

void TaskScheduler::checkTime(const WeeklyTime& time)
{
    if (!time.isValid())
        throw TaskSchedulerError("A weekly task needs a day from 1 to 7 and a time from 00:00 "
                                 "to 23:59.");
}

} // namespace veridon
