#pragma once

#include "app/ScanWorkflow.h"
#include "ui/ResultsTableModel.h"

#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <vector>

class QObject;

namespace veridon::ui {

class TISMainForm;

// The window's side of a scan or removal run. The run calls it on its own
// thread; every call that shows something reaches the window as a blocking
// queued call onto the window thread, so the run waits for the window and
// the window never waits for the run. The run decides duplicates and the
// white list on a results model of its own; the rows it accepts, and the
// states removal gives them, reach the window's list in batches, so a run
// with a hundred thousand rows leaves the window time for its events.
class GuiScanObserver : public ScanObserver
{
public:
    enum class Mode
    {
        Scan,
        Removal
    };

    // `context` lives on the window thread; the calls run in its name.
    GuiScanObserver(QObject& context, TISMainForm& window, Mode mode);

    // A removal works on a copy of the window's rows, taken before it starts.
    void takeRows(const std::vector<ResultRow>& rows);
    // Once the window is going away no call reaches it any more; the run
    // goes on to its end without a window.
    void detach() { m_detached = true; }
    // Hands the rows and states still held back to the window.
    void flush();

    ResultsModel& results() override { return m_rows; }
    void beginRun(const QStringList& whiteList) override;
    void resetProgress() override;
    void showArea(const QString& statusText) override;
    void showObject(const QString& objectText, std::int64_t scanned,
                    std::int64_t infected) override;
    void setProgress(int position, int maximum) override;
    bool addDetection(const TDetectionRecord& record, std::int64_t infected) override;
    void postCommand(int code, int param) override;
    void setStatus(const QString& text) override;
    void setCaption(std::size_t row, const QString& caption) override;
    void setImageIndex(std::size_t row, int imageIndex) override;

private:
    void onWindow(std::function<void()> call);
    void flushWhenDue();
    ResultsTableModel::RowState& stateOf(std::size_t row);

    QObject& m_context;
    TISMainForm& m_window;
    Mode m_mode;
    std::atomic<bool> m_detached{false};
    ResultsModel m_rows;
    std::size_t m_handedOver = 0; // rows of m_rows the window already has
    std::vector<ResultsTableModel::RowState> m_states;
    QElapsedTimer m_sinceFlush;
};

} // namespace veridon::ui
