/*
 * Builds the one ScanServices set a run draws on, from an environment and the program's own
 * folders; each field is filled here once and shared by every run made from the set.
 */
#include "app/ScanServices.h"

#include "engine/files/TScanCache.h"
#include "engine/signatures/DefinitionMembers.h"
#include "engine/signatures/WhiteList.h"
#include "platform/Environment.h"
#include "platform/TAppFrame.h"
#include "remedy/StandardRemoval.h"
#include "remedy/StandardScanAreas.h"
#include "tools/WindowsName.h"

namespace veridon {

ScanServices makeScanServices(Environment& environment, const OwnPaths& paths)
{
    ScanServices services;
    services.readMember = definitionMemberReader(paths);
    auto frame = std::make_shared<TAppFrame>(environment, paths.programDir);
    // The white-list lambda holds the frame too; storing it in keepAlive also ties the frame's
    // life to the set itself.
    services.keepAlive = frame;
    services.whiteList = [frame](const QStringList& lines) {
        return buildWhiteList(*frame, lines);
    };
    services.openCache = scanCacheIn(paths.stateFolder(), environment.files());
    // Removal runs on its own thread object over the rows the scan produced.
    services.areas = standardScanAreas(GetWindowsName(environment.shellFolders()), nullptr);
    services.removal = standardRemovalServices(environment);
    return services;
}

} // namespace veridon
