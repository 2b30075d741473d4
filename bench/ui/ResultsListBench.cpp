// The results list with a hundred thousand detections (the whole content of a
// detected folder): times filling it and the actions that touch every row,
// with the list shown so that the view does its share.
//   ui_results_bench [ROWS]
#include "ui/ResultsTableModel.h"
#include "ui/ScanResultView.h"
#include "ui/StyleSheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace veridon;
using namespace veridon::ui;

namespace {

void timed(const char* what, const std::function<void()>& action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    QApplication::processEvents(); // the view's repaint is part of the cost
    std::printf("%-28s %8.1f ms\n", what, double(clock.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyProgramLook(application);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    ResultsModel results;
    ResultsTableModel model(results);
    ScanResultView view(model);
    view.resize(800, 500);
    view.show();
    QApplication::processEvents();

    timed("add detections", [&] {
        for (int n = 0; n < rows; ++n)
            model.addDetection(TDetectionRecord{
                QStringLiteral("Trojan.Folder%1").arg(n % 97),
                QStringLiteral("File"),
                QStringLiteral("C:\\detected\\folder\\sub%1\\file%2.dll").arg(n % 313).arg(n),
                {},
                QStringLiteral("10-%1").arg(n % 50),
                n % 3 ? 2 : 1});
    });
    std::printf("rows: %d\n", model.rowCount());
    timed("select all", [&] { model.setAllChecked(true); });
    timed("deselect all", [&] { model.setAllChecked(false); });
    timed("inversion select", [&] { model.invertChecks(); });
    timed("header box", [&] { model.toggleHeaderImage(); });
    view.list()->setCurrentIndex(model.index(rows / 2, 0));
    // As a click on a header sorts: QTreeView::sortByColumn of this Qt sorts twice.
    QHeaderView* header = view.list()->header();
    timed("sort by description", [&] { header->setSortIndicator(2, Qt::AscendingOrder); });
    timed("sort by name, descending", [&] { header->setSortIndicator(0, Qt::DescendingOrder); });
    timed("add to ignore (first row)", [&] { model.removeResult(0); });
    // The model's own share, without the view.
    view.list()->setModel(nullptr);
    timed("sort by description, no view", [&] { model.sort(2, Qt::AscendingOrder); });
    return 0;
}
