/*
 * Maps the options dialog's modes onto the task scheduler. A mode that wants a task creates it if
 * it is absent; any other mode deletes it. Most paths end by reading the task's state back through
 * current. Scheduler errors are caught and become the failure text of the returned state, and the
 * scheduler itself is made lazily by scheduler().
 */
#include "app/ScheduledTaskModes.h"

#include "app/ScheduledTasks.h"

namespace veridon {

ScheduledTaskModes::ScheduledTaskModes(SchedulerFactory factory, TaskCommand scanCommand,
                                       TaskCommand updateCommand)
    : m_factory(std::move(factory)), m_scanCommand(std::move(scanCommand)),
      m_updateCommand(std::move(updateCommand))
{
}

ScheduleState ScheduledTaskModes::applyAutoScanMode(int mode, const QDate& today)
{
    const QString name = QLatin1String(kScanTaskName);
    // Only mode 0 keeps the scan task; modes 1 and 2, and any other value, remove it.
    return mode == 0 ? keepWeekly(name, m_scanCommand, today) : remove(name);
}

ScheduleState ScheduledTaskModes::applyUpdateMode(int mode, const QDate& today)
{
    const QString name = QLatin1String(kUpdateTaskName);
    // For the update task only mode 1 schedules; 0, 2 and any other value remove it.
    return mode == 1 ? keepWeekly(name, m_updateCommand, today) : remove(name);
}

std::optional<WeeklyTime> ScheduledTaskModes::taskTime(const QString& taskName)
{
    try {
        // Any scheduler error, including having no scheduler at all, yields no time instead of
        // throwing to the dialog.
        return scheduler().taskTime(taskName);
    } catch (const TaskSchedulerError&) {
        return std::nullopt;
    }
}

ScheduleState ScheduledTaskModes::editTask(const QString& taskName, const WeeklyTime& time)
{
    QString failure;
    try {
        scheduler().EditTask(taskName, time);
    } catch (const TaskSchedulerError& error) {
        failure = QString::fromStdString(error.what());
    }
    // The state is read again even after a failed edit, so the line shows the schedule the task
    // actually has.
    return current(taskName, failure);
}

ScheduleState ScheduledTaskModes::keepWeekly(const QString& taskName, const TaskCommand& command,
                                             const QDate& today)
{
    QString failure;
    try {
        TaskScheduler& tasks = scheduler();
        if (!tasks.IsTaskExist(taskName))
            tasks.NewTaskWeekly(taskName, command, WeeklyTime::on(today, kStartHour, kStartMinute));
    } catch (const TaskSchedulerError& error) {
        failure = QString::fromStdString(error.what());
    }
    return current(taskName, failure);
}

ScheduleState ScheduledTaskModes::remove(const QString& taskName)
{
    try {
        scheduler().DeleteTask(taskName);
    } catch (const TaskSchedulerError& error) {
        // A task that could not be removed still runs: the line says so.
        return current(taskName, QString::fromStdString(error.what()));
    }
    // A successful delete reports no schedule and no failure, without asking the scheduler again.
    return {};
}

ScheduleState ScheduledTaskModes::current(const QString& taskName, QString failure)
{
    ScheduleState state{std::nullopt, std::move(failure)};
    try {
        TaskScheduler& tasks = scheduler();
        if (tasks.IsTaskExist(taskName))
            state.schedule = tasks.GetTaskTime(taskName);
    } catch (const TaskSchedulerError& error) {
        // The first failure wins: an error from the change is kept over one from reading the state
        // back.
        if (state.failure.isEmpty())
            state.failure = QString::fromStdString(error.what());
    }
    return state;
}

TaskScheduler& ScheduledTaskModes::scheduler()
{
    // A null result from the factory is not kept as success. m_scheduler stays null, so the next
    // call runs the factory again.
    if (!m_scheduler)
        m_scheduler = m_factory();
    if (!m_scheduler)
        throw TaskSchedulerError("No task scheduler is available.");
    return *m_scheduler;
}

} // namespace veridon
