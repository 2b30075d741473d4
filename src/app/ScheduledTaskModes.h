#pragma once

#include "platform/TaskScheduler.h"

#include <QDate>
#include <functional>
#include <memory>
#include <optional>

namespace veridon {

// What a schedule line shows: the scheduler's text of a live task, or nothing
// when there is no task (the window shows its "no schedule" text). `failure`
// is what the scheduler said when it could not be reached or refused a change.
struct ScheduleState
{
    std::optional<QString> schedule;
    QString failure;

    bool live() const { return schedule.has_value(); }
};

// The two scheduled tasks as the options dialog drives them. The automatic
// scan's mode 0 and the update's mode 1 want a weekly task; the other modes
// want none. A task that exists already is left as it is (the user may have
// moved it); a new one runs weekly from today at 22:00.
//
// The scheduler is made on first use and kept; when it cannot be made (no
// systemd user instance and no crontab) every call reports that as its failure
// and the next call tries again.
class ScheduledTaskModes
{
public:
    using SchedulerFactory = std::function<std::unique_ptr<TaskScheduler>()>;

    static constexpr int kStartHour = 22;
    static constexpr int kStartMinute = 0;

    ScheduledTaskModes(SchedulerFactory factory, TaskCommand scanCommand,
                       TaskCommand updateCommand);

    // AutoScan: 0 scheduled, 1 when idle, 2 off.
    ScheduleState applyAutoScanMode(int mode, const QDate& today = QDate::currentDate());
    // UpdateMode: 0 automatic, 1 scheduled, 2 check at start.
    ScheduleState applyUpdateMode(int mode, const QDate& today = QDate::currentDate());

    // The day and time a task runs now, for an edit to start from.
    std::optional<WeeklyTime> taskTime(const QString& taskName);
    // Moves a task to another weekly time; the task's schedule afterwards.
    ScheduleState editTask(const QString& taskName, const WeeklyTime& time);

private:
    ScheduleState keepWeekly(const QString& taskName, const TaskCommand& command,
                             const QDate& today);
    ScheduleState remove(const QString& taskName);
    ScheduleState current(const QString& taskName, QString failure);
    TaskScheduler& scheduler();

    SchedulerFactory m_factory;
    TaskCommand m_scanCommand;
    TaskCommand m_updateCommand;
    std::unique_ptr<TaskScheduler> m_scheduler;
};

} // namespace veridon
