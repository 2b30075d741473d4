/*
 * A background thread polls the watched entries every 5 ms and takes each entry's change flag from
 * the block. For every change it hands a job to the dispatcher and blocks until that job has run
 * or been dropped, so callbacks arrive one at a time and in order. The shared Delivery carries the
 * stop flag and the delivered counter, and it outlives the watcher for jobs still queued.
 */
#include "app/TDataThread.h"

#include <chrono>

namespace veridon {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Shared with the jobs handed to the dispatcher, which may outlive the watcher.
struct TDataThread::Delivery
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    // The highest report sequence whose job has been run or destroyed.
    quint64 delivered = 0;
};

// Captured by a job: once the job and all its copies are gone (run or dropped),
// the watcher goes on.
class TDataThread::Completion
{
public:
    Completion(std::shared_ptr<TDataThread::Delivery> delivery, quint64 sequence)
        : m_delivery(std::move(delivery)), m_sequence(sequence)
    {
    }
    ~Completion()
    {
        {
            const std::lock_guard lock(m_delivery->mutex);
            // max keeps the counter from going back if jobs finish out of order.
            m_delivery->delivered = std::max(m_delivery->delivered, m_sequence);
        }
        m_delivery->wake.notify_all();
    }
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

private:
    std::shared_ptr<TDataThread::Delivery> m_delivery;
    quint64 m_sequence;
};

TDataThread::TDataThread(DataStateBlock& block, Dispatcher dispatcher)
    : m_block(block), m_dispatcher(std::move(dispatcher)), m_delivery(std::make_shared<Delivery>())
{
    if (!m_dispatcher)
        m_dispatcher = [](std::function<void()> job) { job(); };
    m_thread = std::thread([this] { run(); });
}

TDataThread::~TDataThread()
{
    {
        const std::lock_guard lock(m_delivery->mutex);
        m_delivery->stop = true;
    }
    m_delivery->wake.notify_all();
    // Jobs still queued elsewhere may run after this. They see stop, skip the callback, and keep
    // Delivery alive through their shared_ptr.
    m_thread.join();
}

bool TDataThread::add(StateType type, const QByteArray& valueName, Callback callback)
{
    Watch watch{type, valueName, std::move(callback)};
    watch.index = m_block.find(stateTypeName(type), valueName);
    // An entry that exists already has its pending change cleared, so only later writes are
    // reported. A missing entry keeps index -1 and is looked up on each poll.
    if (watch.index >= 0)
        m_block.takeChange(watch.index); // old news: only later writes are reported
    const std::lock_guard lock(m_watchesMutex);
    if (int(m_watches.size()) >= kMaxWatches)
        return false;
    m_watches.push_back(std::move(watch));
    return true;
}

void TDataThread::run()
{
    for (;;) {
        for (std::size_t i = 0;; ++i) {
            Watch watch;
            {
                const std::lock_guard lock(m_watchesMutex);
                if (i >= m_watches.size())
                    break;
                // The watch is copied under the lock because add may push_back and reallocate at
                // the same time. The callback is then called without holding the lock.
                watch = m_watches[i];
            }
            if (watch.index < 0) {
                const int index = m_block.find(stateTypeName(watch.type), watch.valueName);
                const std::lock_guard lock(m_watchesMutex);
                m_watches[i].index = index;
            } else if (m_block.takeChange(watch.index) &&
                       !report(watch.callback,
                               decodeStateValue(watch.type, m_block.read(watch.index).data))) {
                // report returns false only once stop is set, and the thread then ends.
                return;
            }
        }
        std::unique_lock lock(m_delivery->mutex);
        // The predicate form returns true only when stop was set, not when the timeout elapsed.
        if (m_delivery->wake.wait_for(lock, kPollInterval, [this] { return m_delivery->stop; }))
            return;
    }
}

bool TDataThread::report(const Callback& callback, StateValue value)
{
    const quint64 mine = ++m_reports;
    {
        // The job and its copies are the only owners of the Completion once it is moved in, so
        // delivered rises as soon as the dispatcher runs or discards the job.
        auto completion = std::make_shared<Completion>(m_delivery, mine);
        m_dispatcher([delivery = m_delivery, completion = std::move(completion), callback,
                      value = std::move(value)] {
            bool stopped;
            {
                const std::lock_guard lock(delivery->mutex);
                stopped = delivery->stop;
            }
            if (!stopped)
                callback(value);
        });
    }
    std::unique_lock lock(m_delivery->mutex);
    // The thread waits for its own sequence or for stop. Without this wait, reports could pile up
    // in the dispatcher and overtake each other.
    m_delivery->wake.wait(lock, [&] { return m_delivery->delivered >= mine || m_delivery->stop; });
    return !m_delivery->stop;
}

} // namespace veridon
