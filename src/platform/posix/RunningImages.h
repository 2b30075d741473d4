#pragma once

#include <QByteArray>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/types.h>
#include <utility>

struct stat;

namespace veridon {

// The files that running processes hold as program image or mapped module, as
// one look at /proc found them: native executables (/proc/<pid>/exe) and every
// file mapped into a process (/proc/<pid>/maps), which covers a Wine process's
// .exe and .dll images. Windows refuses to delete such files; Linux would not.
class RunningImages
{
public:
    static RunningImages capture();

    // Whether `file` is one of them. Overlay file systems show the underlying
    // device in maps: there the inode and the real path (asked only then) match.
    bool holds(const struct stat& file, const std::function<QByteArray()>& realPath) const;

private:
    std::set<std::pair<dev_t, ino_t>> m_files;
    std::multimap<ino_t, QByteArray> m_mappedPaths;
};

// One look at /proc shared by many checks (a removal deletes thousands of
// files): a look serves the checks of one second, but a file is said to be in
// use only by a look taken for it, so the check after ending its process sees
// the process gone.
class RunningImageCache
{
public:
    bool holds(const struct stat& file, const std::function<QByteArray()>& realPath);

private:
    static constexpr std::chrono::seconds kMaxAge{1};

    std::mutex m_mutex;
    std::optional<RunningImages> m_images;
    std::chrono::steady_clock::time_point m_taken;
};

// Whether a host file is a program image or mapped module of a running process,
// looked up now.
bool isMappedByRunningProcess(const QByteArray& hostPath);

} // namespace veridon
