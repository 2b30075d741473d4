/*
 * Finds the files that Dda.db lines name. scanPathLines expands each line with macro order C and
 * moves the bar by share 2. reportFiles searches the path's folder without subfolders for files
 * matching the path's name part. Each match is handed over as a file of check kCriticalArea, and a
 * path whose folder is absent is skipped.
 */
#include "engine/areas/CriticalAreas.h"

#include "engine/areas/PathLineArea.h"
#include "engine/files/AreaSearch.h"
#include "engine/session/ScanSession.h"
#include "engine/session/TDetectionRecord.h"
#include "platform/PathParts.h"

namespace veridon {
namespace {

constexpr int kShare = 2;

void reportFiles(ScanSession& session, int index, const QString& threatName, const QString& path)
{
    const QString folder = folderPart(path);
    if (!folderExists(session, folder))
        return;
    searchFolder(session, folder, {namePart(path)}, SearchBits::kFiles, [&](const FoundItem& item) {
        session.handOver(Check::kCriticalArea, index, threatName, ObjectType::kFile,
                         item.fullPath());
        // Returning true keeps the search going, so every matching file is reported.
        return true;
    });
}

} // namespace

void scanCriticalAreas(ScanSession& session)
{
    scanPathLines(session, QStringLiteral("Dda.db"), MacroOrder::C, kShare,
                  [&](int index, const QString& threatName, const QString& path) {
                      reportFiles(session, index, threatName, path);
                  });
}

} // namespace veridon
