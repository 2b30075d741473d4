#include "ui/ScanWorker.h"

#include "engine/session/ScanHost.h"
#include "platform/ThreadNiceness.h"
#include "ui/GuiScanObserver.h"
#include "ui/TISMainForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <stdexcept>

namespace veridon::ui {
namespace {

// Linux schedules ordinary threads by niceness; raising a thread above the
// others needs a privilege, so "higher" and "highest" usually stay normal.
int nicenessOf(ThreadPriority priority)
{
    switch (priority) {
    case ThreadPriority::Lowest:
        return 15;
    case ThreadPriority::Lower:
        return 5;
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::Higher:
        return -5;
    case ThreadPriority::Highest:
        return -10;
    }
    return 0;
}

} // namespace

ScanWorker::ScanWorker(ScanWorkflow& workflow, TISMainForm& window)
    : m_workflow(workflow), m_window(window)
{
}

ScanWorker::~ScanWorker()
{
    if (!busy())
        return;
    m_observer->detach();
    m_workflow.requestStop();
    // The run may be waiting for a call onto this thread: serve the calls
    // (they do nothing now) until it has returned.
    while (!m_returned) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_thread.join();
}

template <typename Body>
void ScanWorker::launch(ThreadPriority priority, int endCommand, Body&& body)
{
    m_returned = false;
    m_workflow.expectRun();
    m_thread = std::thread([this, priority, endCommand, body = std::forward<Body>(body)] {
        setCurrentThreadNiceness(nicenessOf(priority));
        body();
        m_observer->flush();
        m_returned = true;
        // Posted, not waited for: the run is over and needs nothing more.
        QMetaObject::invokeMethod(
            this, [this, endCommand] { m_window.handleCommand(endCommand); }, Qt::QueuedConnection);
    });
}

void ScanWorker::startScan(const ScanPlan& plan, const ScanOptions& options,
                           ThreadPriority priority)
{
    if (busy())
        return;
    m_observer = std::make_unique<GuiScanObserver>(*this, m_window, GuiScanObserver::Mode::Scan);
    m_scanOutcome = {};
    m_run = Run::Scan;
    m_plan = plan;
    m_options = options;
    m_priority = priority;
    launch(priority, ScanCommand::kScanEnded, [this, plan, options] {
        try {
            // The ignore list is applied by the window at the scan end, on the
            // window's own rows.
            m_scanOutcome = m_workflow.scan(plan, options, *m_observer, nullptr);
        } catch (const std::exception& error) {
            m_scanOutcome.failure = QString::fromLocal8Bit(error.what());
        }
    });
}

void ScanWorker::startRemoval(const QString& quarantineFolder, ThreadPriority priority)
{
    if (busy())
        return;
    m_observer = std::make_unique<GuiScanObserver>(*this, m_window, GuiScanObserver::Mode::Removal);
    m_observer->takeRows(m_window.results().rows());
    m_removalOutcome = {};
    m_removalFailure.clear();
    m_run = Run::Removal;
    m_priority = priority;
    launch(priority, ScanCommand::kRemovalEnded, [this, quarantineFolder] {
        try {
            m_removalOutcome = m_workflow.remove(quarantineFolder, *m_observer);
        } catch (const std::exception& error) {
            m_removalFailure = QString::fromLocal8Bit(error.what());
        }
    });
}

void ScanWorker::release()
{
    if (busy() && m_returned)
        m_thread.join();
}

} // namespace veridon::ui
