/*
 * searchFolder adapts a TEasyFileSearch run to FoundItem callbacks. It stops the run on a session
 * stop request or when visit returns false, and it passes the count of unreadable folders to the
 * session at the end. expandPath wraps ExpandMacros for one signature path. folderExists and
 * fileExists stat a path and tell folders from other entries.
 */
#include "engine/files/AreaSearch.h"

#include "engine/files/TFileSearch.h"
#include "engine/session/ScanSession.h"
#include "platform/Environment.h"

namespace veridon {

void searchFolder(ScanSession& session, const QString& root, const QStringList& masks,
                  int includeBits, const std::function<bool(const FoundItem&)>& visit,
                  const std::function<void(const FoundItem&)>& ahead)
{
    TEasyFileSearch search(session.environment().files());
    search.RootPath = root;
    search.FileNames = masks;
    search.IncludeBits = std::uint8_t(includeBits);
    search.Ahead = session.options().walkAhead.get();
    if (ahead)
        search.OnFoundAhead = [&](const TFileInformations& info) {
            ahead(FoundItem{info.Path, info.Name, info.WholeSize, info.LastWriteTime,
                            info.Attributes});
        };
    search.OnFound = [&](const TFileInformations& info) {
        // The stop request is checked on every item found, so a stop takes effect mid-folder.
        if (session.stopRequested()) {
            search.Stop();
            return;
        }
        // FoundItem refers to info's Path and Name, so it is valid only during the callback.
        if (!visit(FoundItem{info.Path, info.Name, info.WholeSize, info.LastWriteTime,
                             info.Attributes}))
            search.Stop();
    };
    // Unreadable folders are added to the session once, when the search finishes.
    search.OnFinished = [&session](const TSearchStatistics& stats) {
        session.countUnreadable(stats.unreadableFolders);
    };
    search.Execute();
}

ExpandedPath expandPath(const TAppFrame& frame, const QString& text, MacroOrder order)
{
    // ExpandMacros rewrites path in place and may fill allUsersPath, which starts empty.
    ExpandedPath expanded{text, {}};
    ExpandMacros(frame, order, expanded.path, expanded.allUsersPath);
    return expanded;
}

bool folderExists(ScanSession& session, const QString& path)
{
    // An empty path is never passed to stat: the answer is false.
    if (path.isEmpty())
        return false;
    const std::optional<FileEntry> entry = session.environment().files().stat(path);
    return entry && entry->isDirectory();
}

bool fileExists(ScanSession& session, const QString& path)
{
    if (path.isEmpty())
        return false;
    const std::optional<FileEntry> entry = session.environment().files().stat(path);
    return entry && !entry->isDirectory();
}

} // namespace veridon
