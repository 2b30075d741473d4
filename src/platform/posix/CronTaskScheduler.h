#pragma once

#include "platform/TaskScheduler.h"

#include <QByteArray>

namespace veridon {

// Tasks as lines of the user's crontab, read and replaced through `crontab -l`
// and `crontab -`. Each of our lines ends with the shell comment
// " # veridon-task:<unit>", and only such lines are ever replaced or removed:
// every other line of the table is written back byte for byte.
class CronTaskScheduler : public TaskScheduler
{
public:
    void NewTaskWeekly(const QString& taskName, const TaskCommand& command,
                       const WeeklyTime& time) override;
    void EditTask(const QString& taskName, const WeeklyTime& time) override;
    void DeleteTask(const QString& taskName) override;

protected:
    Schedule readSchedule(const QString& taskName) override;

private:
    static QByteArray readTable();
    static void writeTable(const QList<QByteArray>& lines);
};

} // namespace veridon
