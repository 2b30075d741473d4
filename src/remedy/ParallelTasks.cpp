#include "remedy/ParallelTasks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace veridon {
namespace {

// Waits, not work: more threads than cores still pay off, up to the depth of
// the device's queue; a handful is enough to hide most of the wait.
constexpr std::size_t kThreads = 4;
// Fewer tasks than this are not worth a thread.
constexpr std::size_t kTasksPerThread = 8;

} // namespace

void runConcurrently(std::size_t count, const std::function<void(std::size_t)>& task)
{
    const std::size_t threads = std::min(kThreads, count / kTasksPerThread);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            task(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
}

} // namespace veridon
