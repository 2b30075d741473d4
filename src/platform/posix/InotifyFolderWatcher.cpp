/*
 * Watches folders named by Windows paths through one inotify descriptor, with an eventfd that lets
 * another thread end a wait early. add maps the path to a host folder, sets a watch whose mask
 * depends on the interest, and records it by watch descriptor in m_watches. wait polls both
 * descriptors, and readEvents turns raw inotify records into FolderWatcher events with Windows
 * paths. Folders that are deleted or moved away are dropped from m_watches together with every
 * watch recorded under them.
 */
#include "platform/posix/InotifyFolderWatcher.h"

#include "platform/FileSystem.h"
#include "platform/PathParts.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/inotify.h>

namespace veridon {
namespace {

// Every watch reports its own deletion or move, accepts only folders, and does not follow a link
// at its last name.
constexpr std::uint32_t kAlways = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM;

std::uint32_t maskOf(FolderWatcher::Interest interest)
{
    const std::uint32_t files =
        interest == FolderWatcher::Interest::Content ? IN_CLOSE_WRITE | IN_EXCL_UNLINK : 0;
    return kAlways | kFolderEvents | files;
}

QString withoutClosingSeparator(QString path)
{
    // Separators are stripped only past three characters, so "C:\" stays a drive root while
    // "C:\data\\" becomes "C:\data".
    while (path.size() > 3 && (path.endsWith(u'\\') || path.endsWith(u'/')))
        path.chop(1);
    return path;
}

bool isDriveRoot(const QString& path)
{
    return path.size() == 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
}

QByteArray realPath(const QByteArray& path)
{
    char resolved[PATH_MAX];
    // An empty result stands for a path that cannot be resolved, which callers treat as no folder.
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

} // namespace

InotifyFolderWatcher::InotifyFolderWatcher(const FileSystem& files, int maxFolders)
    : m_files(files), m_maxFolders(maxFolders),
      m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (!m_inotify.isValid() || !m_wake.isValid())
        throw std::runtime_error("the system refuses to watch folders (inotify)");
}

QByteArray InotifyFolderWatcher::watchPath(const QString& windowsFolder) const
{
    QByteArray host = QFile::encodeName(m_files.toHostPath(windowsFolder));
    if (host.isEmpty())
        return {};
    if (isDriveRoot(windowsFolder))
        return realPath(host);
    // Example: "/a/b/" becomes "/a/b", then its parent "/a" is resolved and "/b" appended. A path
    // whose only slash is the first, such as "/b", is returned as it is.
    while (host.size() > 1 && host.endsWith('/'))
        host.chop(1);
    const qsizetype slash = host.lastIndexOf('/');
    if (slash <= 0)
        return host;
    const QByteArray parent = realPath(host.left(slash));
    return parent.isEmpty() ? QByteArray() : parent + host.mid(slash);
}

FolderWatcher::AddResult InotifyFolderWatcher::add(const QString& folder, Interest interest)
{
    const QString name = withoutClosingSeparator(folder);
    const QByteArray host = watchPath(name);
    if (host.isEmpty())
        return AddResult::NotAFolder;
    // The limit counts recorded watches and is checked before the kernel is asked.
    if (watchedCount() >= m_maxFolders)
        return AddResult::Full;
    const int wd = ::inotify_add_watch(m_inotify.get(), host.constData(), maskOf(interest));
    if (wd < 0) {
        // ENOENT, ENOTDIR and ELOOP mean the path leads to no folder it will watch. ENOSPC and
        // ENOMEM mean the kernel takes no more watches.
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
            return AddResult::NotAFolder;
        case ENOSPC:
        case ENOMEM:
            return AddResult::Full;
        default:
            return AddResult::Failed;
        }
    }
    // inotify returns the existing descriptor for a folder already watched, even under another
    // name, so the first recorded name is kept.
    const auto known = m_watches.find(wd);
    if (known == m_watches.end()) {
        m_watches.insert(wd, Watch{name, host, interest});
        return AddResult::Added;
    }
    // The same folder again: the call replaced its mask, so give back the
    // wider interest of the two.
    if (known->interest == Interest::Content || interest == Interest::Content) {
        known->interest = Interest::Content;
        ::inotify_add_watch(m_inotify.get(), host.constData(), maskOf(Interest::Content));
    }
    return AddResult::AlreadyWatched;
}

void InotifyFolderWatcher::forgetTree(const QString& folder)
{
    // Erasing through the returned iterator keeps the walk valid while entries are removed.
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (isUnderFolder(it->windowsPath, folder)) {
            ::inotify_rm_watch(m_inotify.get(), it.key());
            it = m_watches.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyFolderWatcher::removeTree(const QString& folder)
{
    forgetTree(withoutClosingSeparator(folder));
}

void InotifyFolderWatcher::wake()
{
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd counter, which makes it readable and ends a pending poll in wait.
    [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
}

std::vector<FolderWatcher::Event> InotifyFolderWatcher::wait(int timeoutMs)
{
    std::vector<Event> events;
    std::array<pollfd, 2> fds{{{m_inotify.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}}};
    // A timeout and a failed poll both return no events.
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return events;
    if (fds[1].revents & POLLIN) {
        // Reading the eventfd resets its counter, so the next wait blocks again.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_wake.get(), &count, sizeof count);
    }
    if (fds[0].revents & POLLIN)
        readEvents(events);
    return events;
}

void InotifyFolderWatcher::readEvents(std::vector<Event>& events)
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_inotify.get(), buffer, sizeof buffer);
        // The descriptor is non-blocking, so reading until read yields nothing drains every queued
        // record in one call.
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Each record is the fixed header followed by `len` bytes of name padded with nulls,
            // hence the strnlen below.
            offset += ssize_t(sizeof(inotify_event)) + event->len;
            // An overflow record belongs to no watch, so it is reported before the lookup.
            if (event->mask & IN_Q_OVERFLOW) {
                events.push_back({Event::Kind::Lost, {}});
                continue;
            }
            const auto watch = m_watches.constFind(event->wd);
            if (watch == m_watches.constEnd())
                continue; // removed meanwhile
            const QString folder = watch->windowsPath;
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // Gone, or moved to where its name no longer leads.
                forgetTree(folder);
                events.push_back({Event::Kind::FolderLeft, folder});
                continue;
            }
            const QByteArray rawName(event->name, qsizetype(::strnlen(event->name, event->len)));
            QString name = QFile::decodeName(rawName);
            QString path = (folder.endsWith(u'\\') ? folder : folder + u'\\') + name;
            // A name containing "\", or one whose bytes do not survive decoding and re-encoding,
            // cannot be joined as text. In that case the path is rebuilt from the host bytes
            // through toWindowsPath.
            if (name.contains(u'\\') || QFile::encodeName(name) != rawName)
                path = m_files.toWindowsPath(QFile::decodeName(watch->hostPath + '/' + rawName));
            if (event->mask & IN_ISDIR) {
                if (event->mask & IN_MOVED_FROM) {
                    // A folder moved out takes its recorded watches with it.
                    forgetTree(path);
                    events.push_back({Event::Kind::FolderLeft, path});
                } else if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    events.push_back({Event::Kind::FolderArrived, path});
                }
            } else if (watch->interest == Interest::Content &&
                       (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))) {
                events.push_back({Event::Kind::FileWritten, path});
            }
        }
    }
}

std::unique_ptr<FolderWatcher> createFolderWatcher(const FileSystem& files, int maxFolders)
{
    return std::make_unique<InotifyFolderWatcher>(files, maxFolders);
}

} // namespace veridon
