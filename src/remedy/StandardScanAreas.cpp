/*
 * Assembles the areas in the order a scan thread runs them. It binds the running Windows name into
 * System Hijacks and the file-trace check into Recent Active Threats. The caller's removal routine
 * is passed through unchanged.
 */
#include "remedy/StandardScanAreas.h"

#include "engine/areas/BrowserObjects.h"
#include "engine/areas/CriticalAreas.h"
#include "engine/areas/FileSystemArea.h"
#include "engine/areas/RecentActiveFiles.h"
#include "engine/areas/RunningProcesses.h"
#include "engine/areas/TrackingCookies.h"
#include "engine/areas/UnwantedPrograms.h"
#include "remedy/RecentActiveThreats.h"
#include "remedy/SystemHijacks.h"
#include "remedy/WindowsRegistry.h"

namespace veridon {

ScanAreas standardScanAreas(const QString& windowsName, std::function<void()> removal)
{
    ScanAreas set;
    set.areas = {
        scanRunningProcesses,
        scanCriticalAreas,
        scanFileSystem,
        scanBrowserObjects,
        [windowsName](ScanSession& session) { scanSystemHijacks(session, windowsName); },
        scanTrackingCookies,
        scanWindowsRegistry,
        [](ScanSession& session) { scanRecentActiveThreats(session, checkFileTrace); },
        scanUnwantedPrograms,
    };
    // Single-target scans use scanOneTarget, independent of the area list above.
    set.oneTarget = scanOneTarget;
    set.removal = std::move(removal);
    return set;
}

} // namespace veridon
