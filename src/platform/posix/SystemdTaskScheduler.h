#pragma once

#include "platform/TaskScheduler.h"

namespace veridon {

// Tasks as systemd user units: "<unit>.timer" with the weekly OnCalendar= and
// "<unit>.service" that starts the command, both in `unitDir` (the user's
// $XDG_CONFIG_HOME/systemd/user), made known and started through
// `systemctl --user`. A task exists while its timer file does.
class SystemdTaskScheduler : public TaskScheduler
{
public:
    explicit SystemdTaskScheduler(QString unitDir);

    void NewTaskWeekly(const QString& taskName, const TaskCommand& command,
                       const WeeklyTime& time) override;
    void EditTask(const QString& taskName, const WeeklyTime& time) override;
    void DeleteTask(const QString& taskName) override;

    // The user's unit folder: $XDG_CONFIG_HOME/systemd/user (~/.config when unset).
    static QString userUnitDir();

protected:
    Schedule readSchedule(const QString& taskName) override;

private:
    QString unitPath(const QString& unit, const char* suffix) const;
    void writeTimer(const QString& taskName, const QString& unit, const WeeklyTime& time) const;

    QString m_unitDir;
};

} // namespace veridon
