/*
 * Opens a folder below a base folder one step at a time and keeps a descriptor to it, so later
 * reads, writes and removals resolve names against that descriptor instead of a path. open follows
 * links only for the base; each lower component is opened with O_NOFOLLOW and, when asked, created
 * with mkdirat and handed to the owner of its parent. File operations first stat the entry without
 * following links and refuse anything but a regular file. write replaces a file through a uniquely
 * named temporary file in the same folder, then fsync and renameat.
 */
#include "platform/posix/UserFolder.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>

namespace veridon {
namespace {

constexpr mode_t kFolderMode = 0755;

[[noreturn]] void fail(const QString& path, const QString& cause)
{
    throw std::runtime_error(QStringLiteral("%1: %2").arg(path, cause).toStdString());
}

[[noreturn]] void failErrno(const QString& path, int error)
{
    fail(path, QString::fromLocal8Bit(std::strerror(error)));
}

QByteArray nameBytes(const QString& name)
{
    return QFile::encodeName(name);
}

// Root acting in someone else's folder hands what it makes to that owner.
void giveToFolderOwner(int fd, const struct stat& folder, const QString& path)
{
    // Owners change only for an effective root and only toward a non-root owner; in a root-owned
    // folder the new entry keeps root's ownership.
    if (geteuid() != 0 || folder.st_uid == 0)
        return;
    if (fchown(fd, folder.st_uid, folder.st_gid) != 0)
        failErrno(path, errno);
}

// The link test comes first because callers pass a no-follow stat, so a link to a folder is
// reported as a link.
const char* kindOf(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return "a symbolic link, left alone";
    if (S_ISDIR(st.st_mode))
        return "a folder, left alone";
    return "not a regular file, left alone";
}

} // namespace

UserFolder::UserFolder(UniqueFd fd, QString path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

std::unique_ptr<UserFolder> UserFolder::open(const QString& base, const QString& below, bool create)
{
    QString path = base;
    // Only the base is opened with links followed; every component below uses O_NOFOLLOW.
    UniqueFd fd(::open(nameBytes(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A missing base is made 0700 when creation is asked for; EEXIST is accepted, so a folder that
    // appeared in the meantime is simply opened.
    if (!fd.isValid() && errno == ENOENT && create) {
        // The base itself (~/.local/share of a new account) is made as a folder.
        if (mkdir(nameBytes(base).constData(), 0700) != 0 && errno != EEXIST)
            failErrno(base, errno);
        fd.reset(::open(nameBytes(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!fd.isValid()) {
        // A missing base without creation is an ordinary "not there" answer; any other open
        // failure throws.
        if (errno == ENOENT && !create)
            return nullptr;
        failErrno(base, errno);
    }
    // Empty components are skipped: "a//b/" walks a, then b.
    for (const QString& name : below.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + name;
        const QByteArray bytes = nameBytes(name);
        // Creation is tried first: success means the folder is new and gets the ownership fix.
        // EEXIST or any other failure falls through to the plain open, which then reports the real
        // cause.
        if (create && mkdirat(fd.get(), bytes.constData(), kFolderMode) == 0) {
            struct stat parent
            {
            };
            // O_NOFOLLOW makes this open fail if the new name was swapped for a link meanwhile; fd
            // still refers to the parent here, whose owner the new folder takes.
            UniqueFd made(openat(fd.get(), bytes.constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!made.isValid() || fstat(fd.get(), &parent) != 0)
                failErrno(path, errno);
            giveToFolderOwner(made.get(), parent, path);
            fd = std::move(made);
            continue;
        }
        UniqueFd next(
            openat(fd.get(), bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isValid()) {
            const int error = errno;
            if (error == ENOENT && !create)
                return nullptr;
            // ELOOP (a link) or ENOTDIR (not a folder) is reported by kind, e.g. "<path>: a
            // symbolic link, left alone"; if that stat fails too, the open's own error is
            // reported.
            if (error == ELOOP || error == ENOTDIR) {
                struct stat st
                {
                };
                if (fstatat(fd.get(), bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    fail(path, QString::fromLatin1(kindOf(st)));
            }
            failErrno(path, error);
        }
        fd = std::move(next);
    }
    return std::unique_ptr<UserFolder>(new UserFolder(std::move(fd), path));
}

QString UserFolder::pathOf(const QString& name) const
{
    return m_path + u'/' + name;
}

std::optional<struct stat> UserFolder::entry(const QString& name) const
{
    struct stat st
    {
    };
    // AT_SYMLINK_NOFOLLOW reports a link itself, never its target.
    if (fstatat(m_fd.get(), nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return st;
    if (errno != ENOENT)
        failErrno(pathOf(name), errno);
    return std::nullopt;
}

std::optional<QByteArray> UserFolder::read(const QString& name, qint64 maxBytes) const
{
    // O_NOFOLLOW fails on a link, O_NONBLOCK keeps a FIFO from blocking the open, and O_NOCTTY
    // keeps a terminal from becoming the controlling terminal.
    UniqueFd fd(openat(m_fd.get(), nameBytes(name).constData(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isValid()) {
        if (errno == ENOENT)
            return std::nullopt;
        // When the entry is no regular file the refusal names its kind; otherwise the open's errno
        // is reported.
        if (const std::optional<struct stat> st = entry(name))
            if (!S_ISREG(st->st_mode))
                fail(pathOf(name), QString::fromLatin1(kindOf(*st)));
        failErrno(pathOf(name), errno);
    }
    struct stat st
    {
    };
    // Kind and size are checked again on the open descriptor, so they belong to the file actually
    // read.
    if (fstat(fd.get(), &st) != 0)
        failErrno(pathOf(name), errno);
    if (!S_ISREG(st.st_mode))
        fail(pathOf(name), QString::fromLatin1(kindOf(st)));
    if (st.st_size > maxBytes)
        fail(pathOf(name), QStringLiteral("larger than %1 bytes").arg(maxBytes));
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    // Reads up to the recorded size, retrying after EINTR; an early end of file keeps what
    // arrived, so a size of 100 with 60 bytes then 0 gives 60 bytes.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failErrno(pathOf(name), errno);
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

void UserFolder::write(const QString& name, const QByteArray& bytes, mode_t mode) const
{
    const std::optional<struct stat> old = entry(name);
    if (old && !S_ISREG(old->st_mode))
        fail(pathOf(name), QString::fromLatin1(kindOf(*old)));

    // The pid and an atomic counter make the name unique across processes and threads: name
    // "x.conf", pid 42, first call gives ".x.conf.42.0.new".
    static std::atomic<unsigned> counter{0};
    const QByteArray temp = '.' + nameBytes(name) + '.' + QByteArray::number(getpid()) + '.' +
                            QByteArray::number(counter++) + ".new";
    // O_EXCL with O_NOFOLLOW fails on any existing entry under the temporary name, a link
    // included, rather than writing through it. A replacement starts at 0600 until fchmod below
    // gives it the old mode.
    UniqueFd fd(openat(m_fd.get(), temp.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : mode));
    if (!fd.isValid())
        failErrno(pathOf(name), errno);
    // Removes the temporary file and throws; the real name is untouched until renameat.
    const auto discard = [&](int error) {
        unlinkat(m_fd.get(), temp.constData(), 0);
        failErrno(pathOf(name), error);
    };
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put =
            ::write(fd.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        // A write that returns 0 would loop forever, so it is reported as ENOSPC.
        if (put <= 0)
            discard(put < 0 ? errno : ENOSPC);
        done += put;
    }
    struct stat folder
    {
    };
    // The folder's owner is needed when a new file is handed over below.
    if (fstat(m_fd.get(), &folder) != 0)
        discard(errno);
    // A replaced file keeps its owner (only root can set that) and all of its mode bits, setuid,
    // setgid and sticky included (07777).
    if (old) {
        if ((geteuid() == 0 && fchown(fd.get(), old->st_uid, old->st_gid) != 0) ||
            fchmod(fd.get(), old->st_mode & 07777) != 0)
            discard(errno);
    } else {
        // The new file has `mode` less the umask from its creation.
        try {
            // giveToFolderOwner throws instead of returning an error, so the temporary file is
            // removed here before rethrowing.
            giveToFolderOwner(fd.get(), folder, pathOf(name));
        } catch (...) {
            unlinkat(m_fd.get(), temp.constData(), 0);
            throw;
        }
    }
    // The data is synced before the rename, so it is on disk before the name points at the new
    // file.
    if (fsync(fd.get()) != 0)
        discard(errno);
    // Within one folder renameat replaces the old entry atomically: readers see either the old
    // file or the new one.
    if (renameat(m_fd.get(), temp.constData(), m_fd.get(), nameBytes(name).constData()) != 0)
        discard(errno);
}

bool UserFolder::remove(const QString& name) const
{
    const std::optional<struct stat> st = entry(name);
    if (!st)
        return false;
    if (!S_ISREG(st->st_mode))
        fail(pathOf(name), QString::fromLatin1(kindOf(*st)));
    // An entry that disappears between the check and the unlink still counts as removed.
    if (unlinkat(m_fd.get(), nameBytes(name).constData(), 0) != 0 && errno != ENOENT)
        failErrno(pathOf(name), errno);
    return true;
}

} // namespace veridon
