#pragma once

#include "platform/OwnPaths.h"
#include "platform/TaskScheduler.h"

namespace veridon {

// The program's two scheduled tasks, by their job names.
inline constexpr char kScanTaskName[] = "Teliq Veridon.job";
inline constexpr char kUpdateTaskName[] = "Teliq Veridon Updater.job";

// What the scheduled scan starts: `programPath` (the windowed program) with
// "/Schedule", told the prefix and the folders of the program that made the
// task, so the scan looks at the same Windows environment with the same
// definitions and settings.
TaskCommand scheduledScanCommand(const QString& programPath, const QString& prefixDir,
                                 const OwnPaths& paths);

// What the scheduled update starts: the updater of the program folder with
// "/Auto". A native "ORVELUpdater" there is run itself; otherwise
// "ORVELUpdater.exe" runs through `wineProgram` (an absolute path) in the
// prefix. Empty `wineProgram`: the native updater's path all the same, which
// the scheduler then fails to start, as it would a missing updater.
TaskCommand scheduledUpdateCommand(const OwnPaths& paths, const QString& prefixDir,
                                   const QString& wineProgram);

} // namespace veridon
