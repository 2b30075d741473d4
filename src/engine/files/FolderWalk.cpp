/*
 * Lists a folder tree breadth-first on a thread of its own and hands the listings to the caller
 * through a deque guarded by one mutex. listAll produces parts through deliver, which blocks while
 * kEntriesAhead entries wait, and next takes them off in order. One condition variable serves both
 * sides, so each change notifies all. The destructor sets m_ending, so the producer's next deliver
 * returns false and the listing winds down before the join. walk sets m_done, after which next
 * returns nothing once the deque is empty.
 */
#include "engine/files/FolderWalk.h"

#include <exception>

namespace veridon {

// Members are built in declaration order and m_thread is declared last, so the mutex, deque and
// flags exist before walk runs.
FolderWalk::FolderWalk(const FileSystem& files, QString root, bool recursive)
    : m_files(files), m_thread([this, root = std::move(root), recursive]() mutable {
          walk(std::move(root), recursive);
      })
{
}

FolderWalk::~FolderWalk()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::optional<FolderWalk::Part> FolderWalk::next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done || !m_parts.empty(); });
    if (m_parts.empty())
        return std::nullopt;
    Part part = std::move(m_parts.front());
    m_parts.pop_front();
    m_entriesQueued -= part.entries.size();
    lock.unlock();
    m_changed.notify_all();
    return part;
}

bool FolderWalk::deliver(Part&& part)
{
    {
        std::unique_lock lock(m_mutex);
        // The bound is checked before adding, so the count can pass it by up to one part: 8000
        // entries queued plus a part of 512 gives 8512.
        m_changed.wait(lock, [this] { return m_ending || m_entriesQueued < kEntriesAhead; });
        if (m_ending)
            return false;
        m_entriesQueued += part.entries.size();
        m_parts.push_back(std::move(part));
    }
    m_changed.notify_all();
    return true;
}

void FolderWalk::walk(QString root, bool recursive)
{
    try {
        listAll(std::move(root), recursive);
    } catch (const std::exception&) {
        // Out of memory for a listing: the walk ends with what it delivered.
    }
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
}

void FolderWalk::listAll(QString root, bool recursive)
{
    std::deque<QString> pending{std::move(root)};
    bool going = true;
    while (going && !pending.empty()) {
        Part part{std::move(pending.front()), true, {}};
        pending.pop_front();
        part.entries.reserve(kPartSize);
        QString parent = part.folder;
        if (!parent.endsWith(QLatin1Char('\\')))
            parent += QLatin1Char('\\');
        // A folder that cannot be listed is delivered empty.
        part.unreadable = !m_files.list(parent, [&](const FileEntry& entry) {
            if (recursive && entry.isDirectory() && !entry.isLink)
                pending.push_back(parent + entry.name);
            part.entries.push_back(entry);
            if (part.entries.size() < kPartSize)
                return true;
            const QString folder = part.folder;
            going = deliver(std::move(part));
            part = Part{folder, false, {}};
            part.entries.reserve(kPartSize);
            return going;
        });
        // A first part goes out even when empty, so every folder reaches the caller. A folder of
        // exactly 1024 entries sends two full parts from inside the callback and leaves only an
        // empty later part, which is not sent.
        if (going && (part.first || !part.entries.empty()))
            going = deliver(std::move(part));
    }
}

} // namespace veridon
