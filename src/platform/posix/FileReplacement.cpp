/*
 * Replaces a file in one step. The constructor creates a uniquely named temporary file in the
 * target's folder, and write appends to it. commit gives the temporary the old file's owner and
 * mode, optionally fsyncs it, and renames it over the target. Until commit succeeds, the
 * destructor deletes the temporary, so an abandoned or failed replacement leaves the target as it
 * was. Every failure throws a HostFileError naming the target.
 */
#include "platform/FileReplacement.h"

#include "platform/HostFileError.h"
#include "platform/posix/UniqueFd.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veridon {
namespace {

constexpr int kNameAttempts = 100;
// Leaves room in a 255-byte name for the random part.
constexpr qsizetype kMaxPrefixBytes = 240;

QByteArray randomPart()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Six characters from 36 letters and digits.
    QByteArray part(6, '\0');
    for (char& c : part)
        c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return part;
}

void syncFolder(const QByteArray& folder)
{
    // Syncing the folder records the rename. A folder that cannot be opened is skipped.
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isValid())
        ::fsync(fd.get());
}

} // namespace

FileReplacement::FileReplacement(const QString& hostPath, const QByteArray& tempPrefix)
    : m_path(hostPath), m_hostPath(QFile::encodeName(hostPath))
{
    const qsizetype slash = m_hostPath.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : m_hostPath.left(slash + 1);
    // For example, "/tmp/a.txt" gives folder "/tmp/", prefix ".a.txt." and a candidate such as
    // "/tmp/.a.txt.k3x9qz". With no slash, the name stays relative.
    QByteArray prefix = tempPrefix.isEmpty() ? "." + m_hostPath.mid(slash + 1) + "." : tempPrefix;
    prefix.truncate(kMaxPrefixBytes);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        QByteArray candidate = (slash < 0 ? QByteArray() : folder) + prefix + randomPart();
        UniqueFd fd(::open(candidate.constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666));
        // That name is taken, so another random part is tried, up to kNameAttempts times.
        if (!fd.isValid() && errno == EEXIST)
            continue;
        if (!fd.isValid())
            fail(qt_error_string(errno));
        if (!m_file.open(fd.get(), QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            ::unlink(candidate.constData());
            fail(m_file.errorString());
        }
        // The QFile now closes the descriptor itself, so UniqueFd gives it up to avoid a second
        // close.
        fd.release();
        m_tempPath = std::move(candidate);
        return;
    }
    fail(QStringLiteral("no free name for a temporary file"));
}

FileReplacement::~FileReplacement()
{
    // An empty temp path means the constructor threw, and after commit the temporary no longer
    // exists under its name.
    if (m_committed || m_tempPath.isEmpty())
        return;
    m_file.close();
    ::unlink(m_tempPath.constData());
}

void FileReplacement::fail(const QString& reason, HostFileError::Cause cause) const
{
    throw HostFileError(cause, m_path, QStringLiteral("Cannot write %1: %2").arg(m_path, reason));
}

void FileReplacement::write(const QByteArray& bytes)
{
    if (m_file.write(bytes) != bytes.size())
        fail(m_file.errorString());
}

void FileReplacement::commit(bool sync)
{
    if (!m_file.flush())
        fail(m_file.errorString());
    const int fd = m_file.handle();
    struct stat old
    {
    };
    // With no file at the target (ENOENT), the temporary keeps its own owner and mode.
    if (::lstat(m_hostPath.constData(), &old) == 0) {
        bool keepMode = true;
        if (S_ISLNK(old.st_mode)) {
            // The link's owner, its target's mode.
            struct stat target
            {
            };
            // For a symbolic link, the owner is read from the link itself. The mode is kept only
            // when the link leads to a regular file. rename then puts a regular file in place of
            // the link.
            keepMode = ::stat(m_hostPath.constData(), &target) == 0 && S_ISREG(target.st_mode);
            old.st_mode = target.st_mode;
        } else if (!S_ISREG(old.st_mode)) {
            fail(QStringLiteral("not a regular file"), HostFileError::Cause::NotRegular);
        }
        struct stat mine
        {
        };
        if (::fstat(fd, &mine) != 0)
            fail(qt_error_string(errno));
        // fchown is called only when owner or group differ, so replacing one's own file makes no
        // call.
        if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0)
            fail(QStringLiteral("its owner and group (%1:%2) cannot be kept: %3")
                     .arg(old.st_uid)
                     .arg(old.st_gid)
                     .arg(qt_error_string(errno)));
        // After the owner: a change of owner clears the set-id bits.
        if (keepMode && ::fchmod(fd, old.st_mode & 07777) != 0)
            fail(QStringLiteral("its mode cannot be kept: %1").arg(qt_error_string(errno)));
    } else if (errno != ENOENT) {
        fail(qt_error_string(errno));
    }
    // The data reaches the disk before it becomes visible under the target's name.
    if (sync && ::fsync(fd) != 0)
        fail(qt_error_string(errno));
    if (::rename(m_tempPath.constData(), m_hostPath.constData()) != 0)
        fail(qt_error_string(errno));
    // Set right after the rename, so the destructor no longer unlinks the temporary name.
    m_committed = true;
    m_file.close();
    const qsizetype slash = m_hostPath.lastIndexOf('/');
    if (sync)
        syncFolder(slash < 0 ? QByteArray(".") : m_hostPath.left(slash + 1));
}

} // namespace veridon
