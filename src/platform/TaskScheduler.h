#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace veridon {

// A scheduler refused or failed a change; the text names the step and what the
// scheduler said.
class TaskSchedulerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The day of the week and the time of day at which a weekly task runs.
struct WeeklyTime
{
    int dayOfWeek = 1; // 1 Monday ... 7 Sunday, as QDate numbers them
    int hour = 0;      // 0 ... 23
    int minute = 0;    // 0 ... 59

    // The weekday of `date` at the given time: NewTaskWeekly's start date and time.
    static WeeklyTime on(const QDate& date, int hour, int minute);
    bool isValid() const;
    friend bool operator==(const WeeklyTime&, const WeeklyTime&) = default;
};

// What a task starts: a program (absolute path) with its arguments, and the
// environment variables it needs beyond the scheduler's own.
struct TaskCommand
{
    QString program;
    QStringList arguments;
    QList<QPair<QString, QString>> environment;
};

// "Every Friday at 22:00".
QString weeklyTimeText(const WeeklyTime& time);

// The unit or entry name of a task: its job name without ".job", in lower case,
// every run of other characters than a-z and 0-9 made one "-": "Teliq Veridon
// Updater.job" is "teliq-veridon-updater". Throws when nothing is left.
QString taskUnitName(const QString& taskName);

// The weekly tasks of the options dialog, named by their job names. Tasks live
// in the user's own scheduler, so they run whether or not the program does.
//
// Linux: systemd user timers, or the user's crontab where no systemd user
// instance runs. A call that cannot read or change the scheduler throws
// TaskSchedulerError; a task is started with the scheduler's environment plus
// the command's variables.
class TaskScheduler
{
public:
    virtual ~TaskScheduler() = default;

    bool IsTaskExist(const QString& taskName);
    // A task that starts `command` every week at `time`, in place of any task
    // of that name.
    virtual void NewTaskWeekly(const QString& taskName, const TaskCommand& command,
                               const WeeklyTime& time) = 0;
    // Moves an existing task to another day and time; it keeps its command.
    virtual void EditTask(const QString& taskName, const WeeklyTime& time) = 0;
    // Removes the task; nothing happens when it does not exist.
    virtual void DeleteTask(const QString& taskName) = 0;
    // The schedule as a text: "Every Friday at 22:00"; "N/A" when there is no
    // such task; a schedule that someone changed outside the program into
    // something else than one weekly time is shown as the scheduler writes it.
    QString GetTaskTime(const QString& taskName);
    // The day and time of the task, for an edit dialog to start from; nothing
    // when there is no such task or its schedule is not one weekly time.
    std::optional<WeeklyTime> taskTime(const QString& taskName);

protected:
    struct Schedule
    {
        bool exists = false;
        std::optional<WeeklyTime> weekly;
        QString written; // the scheduler's own text of the schedule
    };
    virtual Schedule readSchedule(const QString& taskName) = 0;

    // Throws TaskSchedulerError for what no scheduler line can carry safely: a
    // program that is not an absolute path, a control character (a line break
    // would end the line) or an environment name that is not a plain name.
    static void checkCommand(const TaskCommand& command);
    static void checkTime(const WeeklyTime& time);
};

// The scheduler of the calling user: systemd user timers when a systemd user
// instance runs (`systemctl --user is-system-running` answers running,
// degraded, starting, initializing or maintenance), else the crontab when a
// `crontab` program is found. Throws TaskSchedulerError when there is neither.
std::unique_ptr<TaskScheduler> createTaskScheduler();

} // namespace veridon
