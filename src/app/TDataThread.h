#pragma once

#include "app/DataStateBlock.h"
#include "app/StateValue.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace veridon {

// Watches chosen values of the shared block and reports each change: it polls
// the entries' changed flags every 5 ms and hands the new value to the
// dispatcher, which runs the report where the owner wants callbacks to run (the
// window thread of the windowed program, for example). The watcher waits until
// the report has run, as a synchronised call does.
class TDataThread
{
public:
    using Callback = std::function<void(const StateValue&)>;
    // Runs `job` on the caller's chosen thread, now or later. A job that is
    // destroyed unrun (its event loop gone) releases the watcher all the same.
    using Dispatcher = std::function<void(std::function<void()> job)>;
    static constexpr int kMaxWatches = 99;

    // An empty dispatcher runs callbacks on the watcher's own thread.
    TDataThread(DataStateBlock& block, Dispatcher dispatcher);
    // Stops the watcher and waits for it; a report still queued with the
    // dispatcher then runs no callback.
    ~TDataThread();
    TDataThread(const TDataThread&) = delete;
    TDataThread& operator=(const TDataThread&) = delete;

    // Reports later writes of the entry (type, name); a change made before this
    // call is not reported. False when 99 watches exist already.
    bool add(StateType type, const QByteArray& valueName, Callback callback);

private:
    struct Watch
    {
        StateType type;
        QByteArray valueName;
        Callback callback;
        int index = -1; // the entry once it exists
    };
    struct Delivery;
    class Completion;

    void run();
    // False when the watcher was stopped meanwhile.
    bool report(const Callback& callback, StateValue value);

    DataStateBlock& m_block;
    Dispatcher m_dispatcher;
    std::mutex m_watchesMutex;
    std::vector<Watch> m_watches;
    std::shared_ptr<Delivery> m_delivery;
    quint64 m_reports = 0; // the watcher thread's own count
    std::thread m_thread;
};

} // namespace veridon
