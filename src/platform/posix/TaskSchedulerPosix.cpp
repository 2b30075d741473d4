/*
 * Chooses where scheduled tasks are kept on this host. It uses systemd user units when a user
 * manager answers. Otherwise it uses the user's crontab, if the crontab program is on the PATH.
 * Otherwise it throws. The systemd probe runs systemctl once and reads the one-word state it
 * prints.
 */
#include "platform/TaskScheduler.h"
#include "platform/posix/CronTaskScheduler.h"
#include "platform/posix/HostCommand.h"
#include "platform/posix/SystemdTaskScheduler.h"

#include <QStandardPaths>

namespace veridon {
namespace {

// A user manager that is up answers one of these; without one, systemctl says
// "offline" or cannot reach a bus at all.
bool systemdUserInstanceRuns()
{
    // Without systemctl on the PATH there is nothing to ask, so no process is started.
    if (QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty())
        return false;
    try {
        const QByteArray state =
            runHostCommand(QStringLiteral("systemctl"),
                           {QStringLiteral("--user"), QStringLiteral("is-system-running")})
                .output.trimmed();
        // These are the states of a manager that is up, even with failed units or while starting
        // or stopping. "offline" or any other answer counts as no usable user manager.
        return state == "running" || state == "degraded" || state == "starting" ||
               state == "initializing" || state == "maintenance";
    } catch (const TaskSchedulerError&) {
        return false;
    }
}

} // namespace

std::unique_ptr<TaskScheduler> createTaskScheduler()
{
    // The probe comes first, so systemd units win whenever both are there.
    if (systemdUserInstanceRuns())
        return std::make_unique<SystemdTaskScheduler>(SystemdTaskScheduler::userUnitDir());
    if (!QStandardPaths::findExecutable(QStringLiteral("crontab")).isEmpty())
        return std::make_unique<CronTaskScheduler>();
    throw TaskSchedulerError("Neither a systemd user instance nor crontab is there to run "
                             "scheduled tasks.");
}

} // namespace veridon
