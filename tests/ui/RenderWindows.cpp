// Renders every page of the main window and the target dialog to PNG files,
// on whatever platform Qt is given (offscreen by default):
//   veridon-render-windows OUTPUT_DIR [LANGUAGE]
// The scan pages show a real smart scan of $WINEPREFIX (scripts/screenshots.sh
// points it at the demo environment), paused once for the process view; one
// row of the results is then removed, one unchecked. The program and data
// folders are the usual ones (VERIDON_PROGRAM_DIR, VERIDON_DATA_DIR).
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "tools/TLanguage.h"
#include "ui/ProtectPage.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/ScanResultView.h"
#include "ui/StyleSheet.h"
#include "ui/TISMainForm.h"
#include "ui/TSelectVolumeForm.h"
#include "ui/WindowScanning.h"
#include "ui/WindowTranslator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>

using namespace veridon;
using namespace veridon::ui;

namespace {

constexpr int kScanTimeoutMs = 300'000;

void save(QWidget& widget, const QString& folder, const char* name)
{
    QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!widget.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Runs the event loop until `done` holds or `timeoutMs` passed.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fputs("usage: veridon-render-windows OUTPUT_DIR [LANGUAGE]\n", stderr);
        return 2;
    }
    applyProgramLook(application);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    const OwnPaths paths = OwnPaths::resolve();
    TLanguage language(QLatin1String(TLanguage::kPrefix),
                       paths.inProgramDir(QStringLiteral("Language")));
    language.LoadLanguage(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("English"));
    std::unique_ptr<Environment> environment;
    try {
        environment = Environment::open(Environment::defaultPrefix());
    } catch (const std::exception&) {
        environment = Environment::openEmpty();
    }

    TISMainForm form;
    TSelectVolumeForm dialog(*environment, &form);
    TSetting settings(paths, *environment);
    settings.Load();
    TIgnore ignore(paths.dataDir, paths.programDir);
    WindowScanning scanning(form, dialog, *environment, paths, settings, &ignore);
    form.setLanguage(&language);
    translateAll(language);
    form.resize(900, 600);
    form.show();
    form.protectPage()->showLastFileScanned(QStringLiteral("C:\\windows\\system32\\notepad.exe"));

    save(form, folder, "status");
    form.navigateTo(TISMainForm::kScanPage);
    save(form, folder, "scan-method");

    scanning.flow().start(ScanKind::Smart);
    // Paused once a few objects were found, so the process view shows them;
    // the window's queued updates settle before it is drawn.
    waitFor([&] { return form.resultsTable().rowCount() >= 3 || !form.scanThreadExists(); },
            kScanTimeoutMs);
    if (form.scanThreadExists()) {
        scanning.flow().pause();
        QElapsedTimer settle;
        settle.start();
        waitFor([&] { return settle.elapsed() > 300; }, 1000);
        save(form, folder, "scan-process");
        scanning.flow().resume();
    } else {
        std::fputs("the scan ended before the process view could be shown\n", stderr);
    }
    if (!waitFor([&] { return !form.scanThreadExists(); }, kScanTimeoutMs)) {
        std::fputs("the scan did not end\n", stderr);
        return 1;
    }
    ResultsTableModel& table = form.resultsTable();
    if (table.rowCount() > 2) {
        form.results().rows()[2].imageIndex = ResultsTableModel::kRemovedImage;
        form.results().rows()[1].checked = false;
        table.refreshAll();
    }
    form.scanPage()->resultView()->list()->setCurrentIndex(table.index(0, 0));
    save(form, folder, "scan-result");
    form.scanPage()->resultView()->list()->setCurrentIndex({});
    form.scanPage()->showSubPage(ScanPage::kMethod);
    form.navigateTo(TISMainForm::kProtectPage);
    save(form, folder, "protect");
    form.protectPage()->showSwitches(true, false);
    save(form, folder, "protect-off");
    form.navigateTo(TISMainForm::kToolsPage);
    save(form, folder, "tools");

    dialog.show();
    save(dialog, folder, "select-volume");
    return 0;
}
