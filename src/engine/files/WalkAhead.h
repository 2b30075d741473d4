#pragma once

#include "engine/files/FolderWalk.h"

#include <QString>
#include <memory>
#include <mutex>

namespace veridon {

class FileSystem;

// The walk of a folder tree started before the search that reads it: a scan's
// targets are known at once, and listing the first of them while the
// definitions load and the settings are written hides most of the start of a
// rescan. The search of that very folder takes the walk over; a walk nobody
// takes ends with this object, having listed no more than a walk stays ahead.
class WalkAhead
{
public:
    // Starts walking `root` (a Windows path) with its subfolders.
    WalkAhead(const FileSystem& files, const QString& root);

    // The walk started here when `root` and `recursive` are what it walks on
    // `files`, the first time it is asked for; otherwise nothing.
    std::unique_ptr<FolderWalk> take(const FileSystem& files, const QString& root, bool recursive);

private:
    const FileSystem& m_files;
    const QString m_root;
    std::mutex m_mutex;
    std::unique_ptr<FolderWalk> m_walk;
};

} // namespace veridon
