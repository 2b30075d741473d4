/*
 * Carries a scan or removal run's progress from the run's thread to the main window: each display
 * call is queued as a blocking call on the window thread and is dropped once the observer is
 * detached. Detections go into the observer's own results model. New rows and caption or image
 * changes are held back, then handed to the window's results table in batches, either when 5000
 * are waiting or when 100 ms have passed since the last flush. Every posted command flushes first,
 * but the run's end commands themselves are not passed on.
 */
#include "ui/GuiScanObserver.h"

#include "ui/ScanPage.h"
#include "ui/ScanProcessView.h"
#include "ui/ScanResultView.h"
#include "ui/TISMainForm.h"

#include <QMetaObject>
#include <QObject>

namespace veridon::ui {
namespace {

// Rows and states wait at most this long, or until this many have gathered.
constexpr qint64 kFlushIntervalMs = 100;
constexpr std::size_t kFlushRows = 5000;

// Works in 64 bits so position * 100 cannot overflow; 250 of 1000 gives 25, and a zero maximum
// gives 0.
int percentOf(int position, int maximum)
{
    return maximum == 0 ? 0 : int(qint64(position) * 100 / maximum);
}

} // namespace

GuiScanObserver::GuiScanObserver(QObject& context, TISMainForm& window, Mode mode)
    : m_context(context), m_window(window), m_mode(mode)
{
    // Starting the timer here means the first batch waits at most the interval after construction.
    m_sinceFlush.start();
}

void GuiScanObserver::takeRows(const std::vector<ResultRow>& rows)
{
    m_rows.rows() = rows;
    // The copied rows count as already handed over, so only rows the run adds are sent to the
    // window.
    m_handedOver = rows.size();
}

void GuiScanObserver::onWindow(std::function<void()> call)
{
    if (m_detached)
        return;
    // Must not be called on the context's own thread, where a blocking queued call deadlocks; the
    // check inside the lambda covers a detach that happens between queuing and running.
    QMetaObject::invokeMethod(
        &m_context,
        [this, call = std::move(call)] {
            if (!m_detached)
                call();
        },
        Qt::BlockingQueuedConnection);
}

void GuiScanObserver::beginRun(const QStringList& whiteList)
{
    m_rows.beginRun(whiteList);
}

void GuiScanObserver::resetProgress()
{
    onWindow([this] { m_window.scanPage()->processView()->resetProgress(); });
}

void GuiScanObserver::showArea(const QString& statusText)
{
    onWindow([this, statusText] { m_window.scanPage()->processView()->showArea(statusText); });
}

void GuiScanObserver::showObject(const QString& objectText, std::int64_t scanned,
                                 std::int64_t infected)
{
    // Lets due rows reach the list before the object and its counts are shown.
    flushWhenDue();
    onWindow([this, objectText, scanned, infected] {
        m_window.scanPage()->processView()->showObject(objectText, scanned, infected);
    });
}

void GuiScanObserver::setProgress(int position, int maximum)
{
    const int percent = percentOf(position, maximum);
    if (m_mode == Mode::Scan)
        onWindow([this, percent] { m_window.scanPage()->processView()->setProgress(percent); });
    else
        onWindow(
            [this, percent] { m_window.scanPage()->resultView()->setRemovalProgress(percent); });
}

bool GuiScanObserver::addDetection(const TDetectionRecord& record, std::int64_t)
{
    // A record the model does not take adds no row and reports false.
    if (!m_rows.add(record))
        return false;
    // The first row of the list turns the infected counter red.
    if (m_rows.rows().size() == 1)
        postCommand(ScanCommand::kFirstDetection, 0);
    else
        flushWhenDue();
    return true;
}

void GuiScanObserver::postCommand(int code, int)
{
    // Flushing comes before any command, run ends included, so the window holds every row before
    // it reacts.
    flush();
    // The ends of a run are the caller's to announce, once the run has
    // returned with its outcome.
    if (code == ScanCommand::kScanEnded || code == ScanCommand::kRemovalEnded)
        return;
    onWindow([this, code] { m_window.handleCommand(code); });
}

void GuiScanObserver::setStatus(const QString& text)
{
    onWindow([this, text] { m_window.scanPage()->resultView()->setRemovalStatus(text); });
}

void GuiScanObserver::setCaption(std::size_t row, const QString& caption)
{
    // Rows outside the model are ignored.
    if (row >= m_rows.rows().size())
        return;
    m_rows.rows()[row].caption = caption;
    // Both the model row and the pending state change, so a later batch and the run's own copy
    // agree.
    stateOf(row).caption = caption;
    flushWhenDue();
}

void GuiScanObserver::setImageIndex(std::size_t row, int imageIndex)
{
    if (row >= m_rows.rows().size())
        return;
    m_rows.rows()[row].imageIndex = imageIndex;
    stateOf(row).imageIndex = imageIndex;
    flushWhenDue();
}

ResultsTableModel::RowState& GuiScanObserver::stateOf(std::size_t row)
{
    // Only consecutive changes to the same row merge into one state; switching to another row and
    // back adds a second entry for the first row.
    if (m_states.empty() || m_states.back().row != row)
        m_states.push_back({row, m_rows.rows()[row].caption, m_rows.rows()[row].imageIndex});
    return m_states.back();
}

void GuiScanObserver::flushWhenDue()
{
    // Waiting counts rows not yet handed over plus pending states; 4990 new rows and 10 states
    // make 5000 and flush at once.
    const std::size_t waiting = m_rows.rows().size() - m_handedOver + m_states.size();
    if (waiting >= kFlushRows || (waiting > 0 && m_sinceFlush.elapsed() >= kFlushIntervalMs))
        flush();
}

void GuiScanObserver::flush()
{
    m_sinceFlush.restart();
    const auto& rows = m_rows.rows();
    if (m_handedOver < rows.size()) {
        std::vector<ResultRow> batch(rows.begin() + qsizetype(m_handedOver), rows.end());
        m_handedOver = rows.size();
        // The counter is set to the total number of rows in the list, not to the size of this
        // batch.
        const qint64 infected = qint64(rows.size());
        // Capturing the batch by reference works because the blocking call returns only after the
        // window has run it.
        onWindow([this, &batch, infected] {
            m_window.resultsTable().appendRows(std::move(batch));
            // The counter agrees with the list, not only at the next object shown.
            if (m_mode == Mode::Scan)
                m_window.scanPage()->processView()->setInfectedCount(infected);
        });
    }
    if (!m_states.empty()) {
        onWindow([this] { m_window.resultsTable().applyRowStates(m_states); });
        // States are cleared after the blocking call, or even when a detached observer made no
        // call.
        m_states.clear();
    }
}

} // namespace veridon::ui
