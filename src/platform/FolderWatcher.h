#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace veridon {

class FileSystem;

// Notice of files written into folders and of folders that arrive, without
// polling (ReadDirectoryChangesW on Windows). Each folder is watched alone,
// never its subfolders: the caller adds those it wants, so it decides how far
// watching reaches. Folders are named by Windows paths.
//
// Linux: one inotify instance; a file counts as written when a writer closes
// it (IN_CLOSE_WRITE) or when it is moved or renamed into the folder
// (IN_MOVED_TO). A watch is never set through a symbolic link
// (IN_DONT_FOLLOW | IN_ONLYDIR): a link where a folder is expected is refused.
// A folder that is deleted or moved away leaves by itself, with every watched
// folder below it.
class FolderWatcher
{
public:
    // What a watch reports.
    enum class Interest
    {
        Content,    // files written and folders arriving
        FoldersOnly // folders arriving (a guard over a parent of a missing folder)
    };

    struct Event
    {
        enum class Kind
        {
            FileWritten,   // `path` is the file
            FolderArrived, // `path` is a folder created or moved in
            FolderLeft,    // `path` was a watched folder; its watch is gone
            Lost,          // the system dropped events: what changed is unknown
        };
        Kind kind;
        QString path;
    };

    enum class AddResult
    {
        Added,
        AlreadyWatched, // the same folder, maybe under another name
        NotAFolder,     // missing, a link, or no folder
        Full,           // the watcher's or the system's limit of watches is reached
        Failed,         // unreadable or another failure
    };

    virtual ~FolderWatcher() = default;

    virtual AddResult add(const QString& folder, Interest interest) = 0;
    // Stops watching the folder and every watched folder below it.
    virtual void removeTree(const QString& folder) = 0;
    virtual int watchedCount() const = 0;
    virtual int maxFolders() const = 0;

    // Blocks until events come, wake() is called or `timeoutMs` passes (-1:
    // no time limit); returns the events, maybe none.
    virtual std::vector<Event> wait(int timeoutMs) = 0;
    // Ends a wait() now; callable from any thread.
    virtual void wake() = 0;
};

// A watcher over the folders of `files`, at most `maxFolders` of them. Throws
// std::runtime_error when the system refuses a watcher at all.
std::unique_ptr<FolderWatcher> createFolderWatcher(const FileSystem& files, int maxFolders);

} // namespace veridon
