#pragma once

#include "app/ScanPlan.h"
#include "app/ScanWorkflow.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

namespace veridon::ui {

class GuiScanObserver;
class TISMainForm;

// The window's one scan thread slot: a scan or a removal of the workflow on
// a thread of its own, reporting to the window through a GuiScanObserver. When
// the run has returned, its end reaches the window as command 0 or 1; the
// window then reads the outcome and releases the slot. The slot is busy from
// the start until that release.
class ScanWorker : public QObject
{
    Q_OBJECT
public:
    ScanWorker(ScanWorkflow& workflow, TISMainForm& window);
    // A run still going is asked to stop and is waited for, without the window.
    ~ScanWorker() override;

    bool busy() const { return m_thread.joinable(); }
    // The run has returned and its end may be handled. An end command from
    // anywhere else finds this false and changes nothing.
    enum class Run
    {
        Scan,
        Removal
    };
    bool finished(Run run) const { return busy() && m_returned && m_run == run; }
    void startScan(const ScanPlan& plan, const ScanOptions& options, ThreadPriority priority);
    // Removes the checked rows of the window's list that are not removed yet.
    void startRemoval(const QString& quarantineFolder, ThreadPriority priority);
    // After the end command: the finished thread is joined and the slot freed.
    // Nothing happens while the run goes on.
    void release();

    // What the last scan was handed, and at which priority.
    const ScanPlan& lastPlan() const { return m_plan; }
    const ScanOptions& lastOptions() const { return m_options; }
    ThreadPriority lastPriority() const { return m_priority; }
    const ScanOutcome& scanOutcome() const { return m_scanOutcome; }
    const RemovalSummary& removalOutcome() const { return m_removalOutcome; }
    // Why the last removal could not finish (its scan log); empty when it did.
    const QString& removalFailure() const { return m_removalFailure; }

    ScanWorkflow& workflow() { return m_workflow; }

private:
    template <typename Body> void launch(ThreadPriority priority, int endCommand, Body&& body);

    ScanWorkflow& m_workflow;
    TISMainForm& m_window;
    std::unique_ptr<GuiScanObserver> m_observer;
    std::thread m_thread;
    std::atomic<bool> m_returned{false};
    Run m_run = Run::Scan;
    ScanPlan m_plan;
    ScanOptions m_options;
    ThreadPriority m_priority = ThreadPriority::Normal;
    ScanOutcome m_scanOutcome;
    RemovalSummary m_removalOutcome;
    QString m_removalFailure;
};

} // namespace veridon::ui
