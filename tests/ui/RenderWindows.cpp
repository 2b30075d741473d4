// Renders every page of the main window and the target dialog to PNG files,
// on whatever platform Qt is given (offscreen by default):
//   veridon-render-windows OUTPUT_DIR [LANGUAGE]
// The scan pages show a real smart scan of $WINEPREFIX (scripts/screenshots.sh
// points it at the demo environment), paused once for the process view; one
// row of the results is then removed, one unchecked. The program folder is one
// of its own, with the definitions and languages of the real one
// (VERIDON_PROGRAM_DIR) and signed tools made for the occasion; the settings
// live in a scratch folder too, so the user's config.ini and autostart entries
// are left alone.
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "platform/SecurityCenter.h"
#include "support/CompanionToolImage.h"
#include "support/TestSigner.h"
#include "ui/ProtectPage.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/ScanResultView.h"
#include "ui/StyleSheet.h"
#include "ui/TISMainForm.h"
#include "ui/TSelectVolumeForm.h"
#include "ui/WindowScanning.h"
#include "ui/WindowStatus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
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

// A program folder of its own: the definitions and languages of the real one,
// and tools.
void makeProgramFolder(const QString& folder, const OwnPaths& real)
{
    for (const QString& name :
         {QStringLiteral("Language"), QStringLiteral("Core.def"), QStringLiteral("Addition.def")})
        QFile::link(real.inProgramDir(name), folder + QLatin1Char('/') + name);
    struct Tool
    {
        const char* name;
        const char* description;
        std::uint32_t colour;
    };
    const Tool tools[] = {{"B_Gapcheck.exe", "Security Holes Checker", 0xFF2F80C8},
                          {"E_Tracewipe.exe", "Privacy Trace Wiper", 0xFF2E9E48},
                          {"S_Startup.exe", "Startup Manager", 0xFFFF9900}};
    try {
        const veridon::test::TestSigner signer(
            QStringLiteral("/O=Teliq Information Technology/CN=Teliq Information Technology"));
        for (const Tool& tool : tools) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(tool.name));
            if (file.open(QIODevice::WriteOnly))
                file.write(signer.sign(veridon::test::companionToolImage(
                    QLatin1String(tool.description), tool.colour)));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no tools: %s\n", error.what());
    }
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

    QTemporaryDir scratch;
    OwnPaths paths;
    paths.programDir = scratch.filePath(QStringLiteral("program"));
    paths.dataDir = scratch.filePath(QStringLiteral("data"));
    QDir().mkpath(paths.programDir);
    makeProgramFolder(paths.programDir, OwnPaths::resolve());
    std::unique_ptr<Environment> environment;
    try {
        environment = Environment::open(Environment::defaultPrefix());
    } catch (const std::exception&) {
        environment = Environment::openEmpty();
    }
    TSetting settings(paths, *environment);
    settings.Load();
    settings.Language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("English");
    settings.LastScan = QDateTime::currentDateTime().addDays(-4);
    settings.LastInjectsFound = 3;
    settings.DOGEnable = false;
    settings.Save();

    TISMainForm form;
    TSelectVolumeForm dialog(*environment, &form);
    TIgnore ignore(paths.dataDir, paths.programDir);
    WindowScanning scanning(form, dialog, *environment, paths, settings, &ignore);
    WindowStatus status(form, *environment, paths, settings, createSecurityCenter(), nullptr,
                        nullptr, CompanionPrograms(paths.programDir, {}));
    status.refresh();
    form.resize(900, 600);
    form.show();

    save(form, folder, "status");
    status.checkNow();
    waitFor([&] { return !status.checkRunning(); }, kScanTimeoutMs);
    save(form, folder, "status-checked");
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
    form.protectPage()->showLastFileScanned(QStringLiteral("C:\\users\\ann\\Downloads\\setup.exe"));
    save(form, folder, "protect");
    settings.FileProtectOn = false;
    settings.ProtectLevel = QStringLiteral("Low");
    settings.Save();
    status.refresh();
    save(form, folder, "protect-off");
    form.navigateTo(TISMainForm::kToolsPage);
    save(form, folder, "tools");

    dialog.show();
    save(dialog, folder, "select-volume");
    return 0;
}
