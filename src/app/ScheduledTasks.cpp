/*
 * Builds the commands the two scheduled tasks run, adding WINEPREFIX to a command's environment
 * only when a prefix is given.
 */
#include "app/ScheduledTasks.h"

#include <QFileInfo>

namespace veridon {

TaskCommand scheduledScanCommand(const QString& programPath, const QString& prefixDir,
                                 const OwnPaths& paths)
{
    TaskCommand command{programPath, {QStringLiteral("/Schedule")}, {}};
    if (!prefixDir.isEmpty())
        command.environment.append({QStringLiteral("WINEPREFIX"), prefixDir});
    // Both folder variables are set on every scan command, whether or not a prefix was given.
    command.environment.append({QStringLiteral("VERIDON_PROGRAM_DIR"), paths.programDir});
    command.environment.append({QStringLiteral("VERIDON_DATA_DIR"), paths.dataDir});
    return command;
}

TaskCommand scheduledUpdateCommand(const OwnPaths& paths, const QString& prefixDir,
                                   const QString& wineProgram)
{
    const QString autoSwitch = QStringLiteral("/Auto");
    const QString native = paths.inProgramDir(QStringLiteral("ORVELUpdater"));
    const QFileInfo nativeFile(native);
    // When the native updater is an executable file, it runs directly with only "/Auto" and no
    // environment, so WINEPREFIX is left out even when a prefix is given.
    if ((nativeFile.isFile() && nativeFile.isExecutable()) || wineProgram.isEmpty())
        return {native, {autoSwitch}, {}};
    TaskCommand command{
        wineProgram, {paths.inProgramDir(QStringLiteral("ORVELUpdater.exe")), autoSwitch}, {}};
    if (!prefixDir.isEmpty())
        command.environment.append({QStringLiteral("WINEPREFIX"), prefixDir});
    return command;
}

} // namespace veridon
