/*
 * Opens or creates a named POSIX shared memory block of a fixed size, mapped read-write into this
 * process. openSharedMemory first tries exclusive creation with mode 0600, then sizes and maps the
 * new object. If the object already exists or creation fails, it opens the existing object and
 * maps it only after refusal accepts its owner, mode, type and size. Each failed step is appended
 * to opening.failures with its errno, so a caller can see both a failed create and a failed open.
 * The mapping lasts as long as the returned PosixSharedMemory, whose destructor unmaps it.
 */
#include "platform/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veridon {
namespace {

using Step = SharedMemoryFailure::Step;

// Owns one mapping; copying is deleted so munmap runs once.
class PosixSharedMemory : public SharedMemory
{
public:
    PosixSharedMemory(void* view, std::size_t size) : m_view(view), m_size(size) {}
    ~PosixSharedMemory() override { ::munmap(m_view, m_size); }
    PosixSharedMemory(const PosixSharedMemory&) = delete;
    PosixSharedMemory& operator=(const PosixSharedMemory&) = delete;

    unsigned char* data() override { return static_cast<unsigned char*>(m_view); }
    std::size_t size() const override { return m_size; }

private:
    void* m_view;
    std::size_t m_size;
};

// Closes its descriptor when the scope ends. A mapping keeps its own reference to the object, so
// closing after mmap leaves the view valid.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A POSIX shm name of 2 to 255 bytes: one leading slash and no other slash. "/cache-1000" passes,
// while "/" and "/a/b" fail.
bool isValidName(const QByteArray& name)
{
    return name.size() >= 2 && name.size() <= 255 && name.startsWith('/') &&
           name.indexOf('/', 1) < 0;
}

// 0 when the opened object may be used as our block, else the error to report.
int refusal(int fd, std::size_t size)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return errno;
    // Another owner, or any group or other permission bit, is refused, so a block prepared by
    // another user is never used.
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return EACCES;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    // A creator sizes its new object right after creating it; one found empty in
    // between is sized here (to the same size, so neither side loses anything).
    if (info.st_size == 0 && ::ftruncate(fd, off_t(size)) != 0)
        return errno;
    // A size mismatch is refused rather than mapped, since touching a mapping past the end of a
    // shorter object faults.
    if (info.st_size != 0 && std::size_t(info.st_size) != size)
        return EINVAL;
    return 0;
}

std::unique_ptr<SharedMemory> mapView(int fd, std::size_t size, int& error)
{
    // MAP_SHARED, so writes are seen by every process mapping the same object.
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        error = errno;
        return nullptr;
    }
    return std::make_unique<PosixSharedMemory>(view, size);
}

} // namespace

SharedMemoryOpening openSharedMemory(const QString& name, std::size_t size)
{
    SharedMemoryOpening opening;
    const QByteArray path = name.toLocal8Bit();
    // A size of 0 is refused because mmap cannot map zero bytes.
    if (!isValidName(path) || size == 0) {
        opening.failures.push_back({Step::Open, EINVAL});
        return opening;
    }

    // Holds the errno of the failed creation step or of mapView.
    int error = 0;
    {
        const Descriptor created(
            ::shm_open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (created.get() >= 0) {
            // The process umask may have taken bits away; the mode is exactly 0600.
            if (::fchmod(created.get(), S_IRUSR | S_IWUSR) == 0 &&
                ::ftruncate(created.get(), off_t(size)) == 0) {
                opening.memory = mapView(created.get(), size, error);
                if (opening.memory)
                    return opening;
            } else {
                error = errno;
            }
            ::shm_unlink(path.constData());
            // The half-made object was unlinked just above, so later opens never find it unsized.
            opening.failures.push_back({Step::Create, error});
        } else if (errno != EEXIST) {
            // EEXIST is not a failure: it leads to opening the existing block below.
            opening.failures.push_back({Step::Create, errno});
        }
    }

    // The mode argument is ignored without O_CREAT.
    const Descriptor opened(::shm_open(path.constData(), O_RDWR | O_CLOEXEC, 0));
    if (opened.get() < 0) {
        opening.failures.push_back({Step::Open, errno});
        return opening;
    }
    error = refusal(opened.get(), size);
    if (error == 0)
        opening.memory = mapView(opened.get(), size, error);
    if (!opening.memory)
        opening.failures.push_back({Step::Open, error});
    return opening;
}

// Appends the real user id so each user gets a separate name: base "cache" with uid 1000 gives
// "/cache-1000".
QString userSharedMemoryName(const QString& base)
{
    return QLatin1Char('/') + base + QLatin1Char('-') + QString::number(::getuid());
}

// True only when the name was unlinked; mappings already made stay valid until unmapped.
bool removeSharedMemory(const QString& name)
{
    return ::shm_unlink(name.toLocal8Bit().constData()) == 0;
}

} // namespace veridon
