/*
 * Collects, in one pass over /proc, the (device, inode) pairs of every process's executable and of
 * every file-backed mapping, plus the absolute paths of mapped files keyed by inode. holds tests a
 * stat result against the exact pair first and falls back to inode plus resolved path.
 * RunningImageCache shares one capture for up to a second behind a mutex, while
 * isMappedByRunningProcess takes a fresh capture on each call.
 */
#include "platform/posix/RunningImages.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace veridon {
namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

// Accepts only non-empty, all-digit names, so "self", "." and the other non-process entries of
// /proc are skipped.
bool isPid(const char* name)
{
    if (!*name)
        return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

} // namespace

RunningImages RunningImages::capture()
{
    RunningImages images;
    std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc)
        return images;
    char path[PATH_MAX];
    char* line = nullptr;
    size_t capacity = 0;
    while (const dirent* entry = readdir(proc.get())) {
        if (!isPid(entry->d_name))
            continue;
        std::snprintf(path, sizeof path, "/proc/%s/exe", entry->d_name);
        struct stat exe
        {
        };
        // A failed stat (process gone, or exe not readable) just leaves the executable out; the
        // maps file is still tried.
        if (::stat(path, &exe) == 0)
            images.m_files.emplace(exe.st_dev, exe.st_ino);
        std::snprintf(path, sizeof path, "/proc/%s/maps", entry->d_name);
        std::unique_ptr<FILE, FileCloser> maps(std::fopen(path, "re"));
        if (!maps)
            continue; // vanished or not ours to read
        // "start-end perms offset major:minor inode   path"
        while (getline(&line, &capacity, maps.get()) > 0) {
            unsigned major = 0, minor = 0;
            unsigned long long inode = 0;
            int pathStart = 0;
            // The sscanf count excludes %n, so fewer than 3 means the device or inode field was
            // missing. Inode 0 marks anonymous mappings such as the heap, which name no file.
            // pathStart stays 0 when the scan stops early.
            if (std::sscanf(line, "%*s %*s %*s %x:%x %llu %n", &major, &minor, &inode, &pathStart) <
                    3 ||
                inode == 0)
                continue;
            images.m_files.emplace(makedev(major, minor), ino_t(inode));
            // Only absolute paths are kept; pseudo names such as "[vdso]" do not start with '/'.
            if (pathStart > 0 && line[pathStart] == '/')
                images.m_mappedPaths.emplace(
                    ino_t(inode),
                    QByteArray(line + pathStart, qsizetype(std::strcspn(line + pathStart, "\n"))));
        }
    }
    std::free(line);
    return images;
}

bool RunningImages::holds(const struct stat& file,
                          const std::function<QByteArray()>& realPath) const
{
    if (m_files.count({file.st_dev, file.st_ino}))
        return true;
    const auto [first, last] = m_mappedPaths.equal_range(file.st_ino);
    if (first == last)
        return false;
    // The path is resolved once, and only when some mapping has the same inode; an empty result
    // never matches.
    const QByteArray path = realPath();
    for (auto it = first; it != last; ++it)
        if (!path.isEmpty() && it->second == path)
            return true;
    return false;
}

bool RunningImageCache::holds(const struct stat& file, const std::function<QByteArray()>& realPath)
{
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // Example: a capture is taken at t=0, and a check at t=0.4 finds it fresh. If the file is
    // held, the check looks again with a new capture, so a process ended at t=0.2 no longer
    // counts.
    const bool fresh = m_images && now - m_taken <= kMaxAge;
    if (!fresh) {
        m_images = RunningImages::capture();
        m_taken = now;
    }
    if (!m_images->holds(file, realPath))
        return false;
    // A positive answer from a capture made in this very call needs no second look.
    if (!fresh)
        return true;
    // A file in use is confirmed by a look of its own: its process may have
    // been ended since (that is how removal frees a file).
    m_images = RunningImages::capture();
    m_taken = std::chrono::steady_clock::now();
    return m_images->holds(file, realPath);
}

bool isMappedByRunningProcess(const QByteArray& hostPath)
{
    struct stat target
    {
    };
    // Only existing regular files can be held; stat follows links here.
    if (::stat(hostPath.constData(), &target) != 0 || !S_ISREG(target.st_mode))
        return false;
    return RunningImages::capture().holds(target, [&hostPath] {
        char resolved[PATH_MAX];
        return ::realpath(hostPath.constData(), resolved) ? QByteArray(resolved) : QByteArray();
    });
}

} // namespace veridon
