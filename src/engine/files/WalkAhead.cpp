/*
 * Starts a recursive walk of `root` when built, and hands it, under the lock, to the first take()
 * whose file system, root and recursion match; any later take gets null.
 */
#include "engine/files/WalkAhead.h"

namespace veridon {

WalkAhead::WalkAhead(const FileSystem& files, const QString& root)
    : m_files(files), m_root(root), m_walk(std::make_unique<FolderWalk>(files, root, true))
{
}

std::unique_ptr<FolderWalk> WalkAhead::take(const FileSystem& files, const QString& root,
                                            bool recursive)
{
    if (&files != &m_files || root != m_root || !recursive)
        return nullptr;
    std::lock_guard lock(m_mutex);
    return std::move(m_walk);
}

} // namespace veridon
