#include "app/ScheduledTasks.h"

namespace veridon {

TaskCommand scheduledScanCommand(const QString& programPath, const QString& prefixDir,
                                 const OwnPaths& paths)
{
    TaskCommand command{programPath, {QStringLiteral("/Schedule")}, {}};
    if (!prefixDir.isEmpty())
        command.environment.append({QStringLiteral("WINEPREFIX"), prefixDir});
    command.environment.append({QStringLiteral("VERIDON_PROGRAM_DIR"), paths.programDir});
    command.environment.append({QStringLiteral("VERIDON_DATA_DIR"), paths.dataDir});
    return command;
}

} // namespace veridon
