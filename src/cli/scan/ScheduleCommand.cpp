/*
 * Handles the schedule subcommand. It reads an action word and its exact arguments from the line,
 * then lists, sets or deletes weekly tasks through a scheduler created by createTaskScheduler for
 * that action. set-scan parses the day and clock first. It then builds the command the task will
 * run from the program folder, this run's prefix and paths, and prints the time the scheduler
 * reports afterwards.
 */
#include "cli/scan/ScheduleCommand.h"

#include "app/ScheduledTasks.h"
#include "cli/common/PrintLine.h"
#include "platform/Environment.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

namespace veridon::cli {
namespace {

const char kUsage[] = "usage: veridon-scan schedule list | set-scan DAY HH:MM | delete-scan";
// The character count of kUpdateTaskName without its terminating zero; list pads each name on the
// right to this width.
constexpr int kNameWidth = sizeof(kUpdateTaskName) - 1; // the longer job name

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// "friday", "Fri" or 5 (1 Monday ... 7 Sunday).
int parseDay(const QString& word)
{
    static const QStringList days = {QStringLiteral("monday"),    QStringLiteral("tuesday"),
                                     QStringLiteral("wednesday"), QStringLiteral("thursday"),
                                     QStringLiteral("friday"),    QStringLiteral("saturday"),
                                     QStringLiteral("sunday")};
    const QString lower = word.toLower();
    for (int i = 0; i < days.size(); ++i) {
        // Case does not matter: "FRI", "friday" and "5" all give 5, while "0" and "8" match
        // nothing.
        if (lower == days[i] || lower == days[i].left(3) || lower == QString::number(i + 1))
            return i + 1;
    }
    fail(QStringLiteral("not a day of the week: %1").arg(word));
}

WeeklyTime parseTime(const QString& day, const QString& clock)
{
    // Accepts one or two hour digits and exactly two minute digits: "9:05" gives 9 and 5, and
    // "9:5" is refused.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d\\d)$"));
    const QRegularExpressionMatch match = pattern.match(clock);
    // The day is parsed first, so a bad day is reported before a bad clock. When the clock does
    // not match, the captures are empty, toInt gives 0, and the check below still fails on
    // hasMatch.
    const WeeklyTime time{parseDay(day), match.captured(1).toInt(), match.captured(2).toInt()};
    if (!match.hasMatch() || !time.isValid())
        fail(QStringLiteral("not a time of day (HH:MM): %1").arg(clock));
    return time;
}

} // namespace

int runSchedule(CommandContext& context)
{
    QStringList& words = context.line.words;
    const QString action = words.isEmpty() ? QString() : words.takeFirst();
    const QString scanTask = QLatin1String(kScanTaskName);

    // Each action also needs its exact number of remaining words; anything else ends in the usage
    // message.
    if (action == u"list" && words.isEmpty()) {
        const auto scheduler = createTaskScheduler();
        for (const char* task : {kScanTaskName, kUpdateTaskName})
            printLine(stdout, QStringLiteral("%1  %2")
                                  .arg(QLatin1String(task), -kNameWidth)
                                  .arg(scheduler->GetTaskTime(QLatin1String(task))));
        return kExitClean;
    }
    if (action == u"set-scan" && words.size() == 2) {
        const WeeklyTime time = parseTime(words[0], words[1]);
        const auto scheduler = createTaskScheduler();
        // Made anew each time, so the task also takes this run's prefix and folders.
        const QString prefix =
            QFileInfo(Environment::defaultPrefix(context.line.prefix)).absoluteFilePath();
        scheduler->NewTaskWeekly(scanTask,
                                 scheduledScanCommand(executableDir() + QStringLiteral("/veridon"),
                                                      prefix, context.paths),
                                 time);
        // Prints the time as read back from the scheduler, not as parsed from the arguments.
        printLine(stdout, scheduler->GetTaskTime(scanTask));
        return kExitClean;
    }
    if (action == u"delete-scan" && words.isEmpty()) {
        createTaskScheduler()->DeleteTask(scanTask);
        return kExitClean;
    }
    fail(QLatin1String(kUsage));
}

} // namespace veridon::cli
