// The window during a scan with a hundred thousand detections (a detected
// folder with all its content): a smart scan of PREFIX runs in the real main
// window while a 10 ms timer measures how long the window's event loop is kept
// waiting; then the time from the scan thread's end until the results page
// shows every row, the window's memory with those rows, and the actions that
// touch every row. One JSON object goes to standard output.
//   ui_scan_window_bench PREFIX PROGRAM_DIR DATA_DIR
#include "../ResidentMemory.h"
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/StyleSheet.h"
#include "ui/TISMainForm.h"
#include "ui/TSelectVolumeForm.h"
#include "ui/WindowScanning.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <string>

using namespace veridon;
using namespace veridon::ui;

namespace {

// Meets every call the scan thread sends the window through its worker; the
// last is the scan's end, posted once the thread has returned.
class CallClock : public QObject
{
public:
    explicit CallClock(const QElapsedTimer& clock) : m_clock(clock) {}
    qint64 lastCallMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            lastCallMs = m_clock.elapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
};

double timedMs(const std::function<void()>& action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    QApplication::processEvents(); // the view's repaint is part of the cost
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ui_scan_window_bench PREFIX PROGRAM_DIR DATA_DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyProgramLook(application);

    const std::unique_ptr<Environment> environment =
        Environment::open(QString::fromLocal8Bit(argv[1]));
    const OwnPaths paths =
        OwnPaths::resolve(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TSetting settings(paths, *environment);
    settings.Load();
    TIgnore ignore(paths.dataDir, paths.programDir);
    TISMainForm form;
    TSelectVolumeForm targets(*environment, &form);
    WindowScanning scanning(form, targets, *environment, paths, settings, &ignore);
    form.resize(900, 640);
    form.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    CallClock calls(clock);
    scanning.worker().installEventFilter(&calls);

    qint64 lastTick = clock.elapsed();
    qint64 longestGap = 0;
    qint64 longestGapEnd = 0; // when the longest wait ended
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapEnd = now;
        }
        lastTick = now;
    });
    ticks.start();

    scanning.flow().start(ScanKind::Smart);
    const auto resultsShown = [&] {
        return !form.scanThreadExists() && form.scanPage()->subPage() == ScanPage::kResult;
    };
    while (!resultsShown())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents(); // the results page paints its rows
    const qint64 shownMs = clock.elapsed();
    ticks.stop();
    // The timer's own last gap ends at the page's paint.
    if (shownMs - lastTick > longestGap) {
        longestGap = shownMs - lastTick;
        longestGapEnd = shownMs;
    }

    ResultsTableModel& model = form.resultsTable();
    auto* list = form.findChild<QTreeView*>(QStringLiteral("ListView_Scan_result"));
    const double rss = bench::residentMegabytes();
    const double selectAll = timedMs([&] { model.setAllChecked(true); });
    const double invert = timedMs([&] { model.invertChecks(); });
    // As a click on a header sorts: QTreeView::sortByColumn of this Qt sorts twice.
    double sort = 0;
    for (int column :
         {ResultsTableModel::kName, ResultsTableModel::kType, ResultsTableModel::kDescription})
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
            sort =
                std::max(sort, timedMs([&] { list->header()->setSortIndicator(column, order); }));

    std::printf("{\"rows\": %d, \"scan_ms\": %lld, \"longest_gap_ms\": %lld, "
                "\"longest_gap_at_ms\": %lld, \"rows_after_end_ms\": %lld, \"rss_mb\": %.1f, "
                "\"select_all_ms\": %.1f, "
                "\"invert_ms\": %.1f, \"slowest_sort_ms\": %.1f}\n",
                model.rowCount(), (long long)calls.lastCallMs, (long long)longestGap,
                (long long)longestGapEnd, (long long)(shownMs - calls.lastCallMs), rss, selectAll,
                invert, sort);
    return 0;
}
