/*
 * Checks one Extra.db file trace. checkFileTrace splits the entry into path and flag and expands
 * the path with order B. checkPath then tests the path and, when there is one, its all-users
 * variant. A wildcard path is searched in its folder and a plain path is tested directly. Each
 * existing file that passes the flag is handed over under kRecentActive.
 */
#include "engine/areas/RecentActiveFiles.h"

#include "engine/files/AreaSearch.h"
#include "engine/patterns/WildcardPattern.h"
#include "engine/session/ScanSession.h"
#include "engine/session/TDetectionRecord.h"
#include "engine/signatures/LineFields.h"
#include "platform/Environment.h"
#include "platform/ExecutableFiles.h"
#include "platform/PathParts.h"

namespace veridon {
namespace {

bool isExeName(const QString& path)
{
    return extensionOf(path).compare(u".exe", Qt::CaseInsensitive) == 0;
}

// The flag table of file traces, for a file that exists.
bool passesFlag(ScanSession& session, const QString& path, const QString& flag)
{
    const FileSystem& files = session.environment().files();
    // With no flag, a file that is not ".exe" always passes. An ".exe" file passes only when it is
    // an executable image.
    if (flag.isEmpty())
        return !isExeName(path) || IsExecutableImage(files, path);
    // "MZ" ignores the extension and requires an executable image.
    if (flag == u"MZ")
        return IsExecutableImage(files, path);
    if (flag == u"NV") {
        // Under "NV", any vendor text other than empty or "unknown" (in any case) fails. Otherwise
        // the no-flag rule applies.
        const QString vendor = GetVersionText(files, path, 1).trimmed();
        if (!vendor.isEmpty() && vendor.compare(u"unknown", Qt::CaseInsensitive) != 0)
            return false;
        return !isExeName(path) || IsExecutableImage(files, path);
    }
    // Any other flag text never passes.
    return false;
}

void checkPath(ScanSession& session, int index, const QString& threatName, const QString& path,
               const QString& flag)
{
    if (isWildcardPattern(path)) {
        const QString folder = folderPart(path);
        if (folderExists(session, folder)) {
            searchFolder(session, folder, {namePart(path)}, SearchBits::kFiles,
                         [&](const FoundItem& item) {
                             const QString file = item.fullPath();
                             if (passesFlag(session, file, flag))
                                 session.handOver(Check::kRecentActive, index, threatName,
                                                  ObjectType::kFile, file);
                             return true;
                         });
            // The folder is shown only when it is longer than four characters. For example, "C:\"
            // is not shown, while "C:\Tmp\" is.
            if (folder.size() > 4)
                session.showObject(folder);
        }
        return;
    }
    // A plain path is shown before its existence is tested, whether it exists or not.
    session.showObject(path);
    if (fileExists(session, path) && passesFlag(session, path, flag))
        session.handOver(Check::kRecentActive, index, threatName, ObjectType::kFile, path);
}

} // namespace

void checkFileTrace(ScanSession& session, int signatureIndex, const QString& threatName,
                    const QString& entry)
{
    const LineFields fields = LineFields::split(entry);
    const ExpandedPath expanded = expandPath(session.appFrame(), fields.first, MacroOrder::B);
    checkPath(session, signatureIndex, threatName, expanded.path, fields.rest);
    if (!expanded.allUsersPath.isEmpty())
        checkPath(session, signatureIndex, threatName, expanded.allUsersPath, fields.rest);
}

} // namespace veridon
