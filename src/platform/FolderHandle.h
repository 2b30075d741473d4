#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace veridon {

// One folder of the scanned environment, held open, for work inside it that
// never goes through a symbolic link. Every call names one entry of this very
// folder, so a folder that is swapped for a link between a check and a change
// cannot send the change elsewhere; links inside are seen and removed as links.
// Names are single components, resolved as paths are: the exact name wins, else
// the first entry equal to it without regard to case, else the first whose 8.3
// alias it is. Entries are listed under the names paths use: a name that no
// Windows path can carry (Linux: a backslash in it) under its alias.
//
// Linux: an open descriptor and the *at calls with O_NOFOLLOW /
// AT_SYMLINK_NOFOLLOW. Windows: a directory handle and NtCreateFile relative to
// it with FILE_OPEN_REPARSE_POINT.
class FolderHandle
{
public:
    virtual ~FolderHandle() = default;

    // The folder's Windows path, for messages and records.
    virtual const QString& path() const = 0;

    // Every entry as it is: a link as a link (isLink and ReparsePoint, with the
    // link's own id, never its target's attributes), devices, pipes and sockets
    // as special entries. Calls visit until it returns false; false when the
    // folder cannot be read.
    virtual bool list(const std::function<bool(const FileEntry&)>& visit) const = 0;
    // One entry as list() describes it; nothing when there is none.
    virtual std::optional<FileEntry> stat(const QString& name) const = 0;

    // A subfolder; nullptr when the entry is a link, no folder, or missing.
    virtual std::unique_ptr<FolderHandle> openFolder(const QString& name) const = 0;
    // A plain file for reading; nullptr for links, folders and special entries.
    // The reader's version() is the file that was opened.
    virtual std::unique_ptr<FileReader> openRead(const QString& name) const = 0;

    // DeleteFile of a plain file, a link (the link itself) or a special entry;
    // never a folder. With a known `expected` version only that very file, as
    // it was then, is deleted: Changed when another has taken the name or the
    // file has changed since. Read-only files and program images of running
    // processes are refused, as on Windows (AccessDenied, InUse).
    virtual FileError deleteFile(const QString& name, const FileVersion& expected = {}) = 0;
    // RemoveDirectory of an empty subfolder; a link is refused (Other).
    virtual FileError removeFolder(const QString& name) = 0;
    // SetFileAttributes of a plain file or subfolder; a link is left alone.
    virtual FileError setAttributes(const QString& name, quint32 attributes) = 0;

    // Creates the file `name` holding `bytes`: written to a new temporary file
    // beside it, flushed to the disk, then put in place, so the name never holds
    // a part of the content. Exists when the name is taken, unless `replace`,
    // which replaces a plain file or a link (the link itself, never the file it
    // points to); a folder is never replaced.
    virtual FileError writeNewFile(const QString& name, const QByteArray& bytes, bool replace) = 0;
};

// The folder holding the item `path` names (resolved as every path is) and the
// item's name in it; nullptr when the path is no path below a drive root or its
// folder cannot be opened.
std::unique_ptr<FolderHandle> openParentFolder(const FileSystem& files, const QString& path,
                                               QString& name);

} // namespace veridon
