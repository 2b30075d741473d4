/*
 * Sends the files of one scan through a single FileCheck. Over the targets, each ";"-ended folder
 * is searched with all its subfolders. Without targets, each HotSpot.db folder is searched,
 * recursively only when its line says "REC". The masks are "*.*" with scanAllFiles, else the
 * executable masks. scanOneTarget takes the targets text as one path and searches only that file
 * or folder.
 */
#include "engine/areas/UnwantedPrograms.h"

#include "engine/files/AreaSearch.h"
#include "engine/files/ExecutableNames.h"
#include "engine/files/FileCheck.h"
#include "engine/session/ScanSession.h"
#include "engine/signatures/LineFields.h"
#include "platform/PathParts.h"

namespace veridon {
namespace {

constexpr int kHotSpotShare = 46;

QStringList searchMasks(const ScanSession& session)
{
    return session.options().scanAllFiles ? QStringList{QStringLiteral("*.*")} : executableMasks();
}

void checkFiles(ScanSession& session, FileCheck& fileCheck, const QString& folder,
                const QStringList& masks, int includeBits)
{
    searchFolder(
        session, folder, masks, includeBits,
        [&](const FoundItem& item) {
            // FileCheck's answer decides whether the search goes on: false stops it.
            return fileCheck.check(item.folder, item.name, item.size, item.lastWriteTime);
        },
        [&](const FoundItem& item) {
            // expect sees each group of items before check does, in the same order.
            fileCheck.expect(item.folder, item.name, item.size, item.lastWriteTime);
        });
}

void scanHotSpots(ScanSession& session, FileCheck& fileCheck, const QStringList& masks)
{
    const QStringList lines = session.signatures().joined(QStringLiteral("HotSpot.db"));
    const int count = int(lines.size());
    for (int i = 0; i < count; ++i) {
        if (session.stopRequested())
            break;
        // The line is trimmed before splitting. Its first field is the folder and the rest holds
        // the options.
        const LineFields fields = LineFields::split(lines[i].trimmed());
        const ExpandedPath expanded = expandPath(session.appFrame(), fields.first, MacroOrder::D);
        // "REC" anywhere in the options, in upper case, makes the search recursive.
        const int bits = fields.rest.contains(QLatin1String("REC"), Qt::CaseSensitive)
                             ? SearchBits::kFilesRecursive
                             : SearchBits::kFiles;
        if (folderExists(session, expanded.path))
            checkFiles(session, fileCheck, expanded.path, masks, bits);
        if (!expanded.allUsersPath.isEmpty() && folderExists(session, expanded.allUsersPath))
            checkFiles(session, fileCheck, expanded.allUsersPath, masks, bits);
        // The bar moves once per line, whether or not any folder existed.
        session.areaStep(i, count, kHotSpotShare);
    }
}

void scanTargets(ScanSession& session, FileCheck& fileCheck, const QStringList& masks)
{
    // Every folder of the targets text ends with ";": the text after the last
    // one is not a target.
    QStringList folders = session.options().targets.split(u';');
    // For example, "C:\a;D:\b;" splits into "C:\a", "D:\b" and "". Dropping the last item removes
    // the empty one.
    folders.removeLast();
    // Only target mode starts the area here, and it makes no areaStep calls per folder.
    session.areaStart();
    for (const QString& folder : folders) {
        if (session.stopRequested())
            break;
        if (folderExists(session, folder))
            checkFiles(session, fileCheck, folder, masks, SearchBits::kFilesRecursive);
    }
}

} // namespace

void scanUnwantedPrograms(ScanSession& session)
{
    const bool overTargets = !session.options().targets.isEmpty();
    // The display mode follows the mode: FileProgress over targets, Object over hot spots.
    FileCheck fileCheck(session, overTargets ? FileCheck::Display::FileProgress
                                             : FileCheck::Display::Object);
    const QStringList masks = searchMasks(session);
    if (overTargets)
        scanTargets(session, fileCheck, masks);
    else
        scanHotSpots(session, fileCheck, masks);
}

void scanOneTarget(ScanSession& session)
{
    FileCheck fileCheck(session, FileCheck::Display::Growing);
    const QString& target = session.options().targets;
    // The targets text is used whole, not split on ";". A file is searched in its folder under its
    // own name, and a folder with "*.*" and all subfolders, whatever scanAllFiles says.
    if (fileExists(session, target))
        checkFiles(session, fileCheck, folderPart(target), {namePart(target)}, SearchBits::kFiles);
    else if (folderExists(session, target))
        checkFiles(session, fileCheck, target, {QStringLiteral("*.*")},
                   SearchBits::kFilesRecursive);
}

} // namespace veridon
