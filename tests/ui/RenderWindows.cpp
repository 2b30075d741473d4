// Renders every page of the main window, the target dialog and every page of
// the options dialog to PNG files, on whatever platform Qt is given (offscreen
// by default):
//   veridon-render-windows OUTPUT_DIR [LANGUAGE]
// The scan pages show a real smart scan of $WINEPREFIX (scripts/screenshots.sh
// points it at the demo environment), paused once for the process view; one
// row of the results is then removed, one unchecked. The program folder is one
// of its own, with the definitions and languages of the real one
// (VERIDON_PROGRAM_DIR) and signed tools made for the occasion; the settings
// live in a scratch folder too, so the user's config.ini and autostart entries
// are left alone. The options dialog works on settings, a quarantine and an
// ignore list of its own and on stand-ins of the scheduler's programs, so the
// user's own are never touched.
#include "app/ScheduledTaskModes.h"
#include "app/ScheduledTasks.h"
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "platform/SecurityCenter.h"
#include "store/QuarantineStore.h"
#include "support/CompanionToolImage.h"
#include "support/SchedulerStandIns.h"
#include "support/TestSigner.h"
#include "ui/ProtectPage.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/ScanResultView.h"
#include "ui/StyleSheet.h"
#include "ui/TISMainForm.h"
#include "ui/TManageForm.h"
#include "ui/TSelectVolumeForm.h"
#include "ui/WindowScanning.h"
#include "ui/WindowStatus.h"
#include "ui/WindowTranslator.h"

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

// A program folder with the built one's languages, a quarantine of two
// objects and an ignore list of three entries.
OwnPaths optionsFixture(const QTemporaryDir& scratch, const OwnPaths& built,
                        Environment& environment)
{
    const OwnPaths paths{scratch.filePath(QStringLiteral("program")),
                         scratch.filePath(QStringLiteral("data"))};
    QDir().mkpath(paths.inProgramDir(QStringLiteral("Language")));
    QDir().mkpath(paths.dataDir);
    const QDir languages(built.inProgramDir(QStringLiteral("Language")));
    for (const QString& file : languages.entryList({QStringLiteral("*.lng")}, QDir::Files))
        QFile::copy(languages.filePath(file),
                    paths.inProgramDir(QStringLiteral("Language/") + file));
    QFile config(paths.inDataDir(QStringLiteral("config.ini")));
    if (config.open(QIODevice::WriteOnly))
        config.write("[Scan]\r\nAutoScan=0\r\n[Update]\r\nUpdateMode=1\r\n");
    QFile ignore(paths.inDataDir(QStringLiteral("Ignore.ini")));
    if (ignore.open(QIODevice::WriteOnly))
        ignore.write("File;C:\\windows\\temp\\tool.exe\r\n"
                     "Registry Key;HKEY_CURRENT_USER\\Software\\BargainBar\r\n"
                     "Cookies;Cookie:ann@counter.example.invalid/\r\n");
    QuarantineStore store(QuarantineStore::folderOf(paths.stateFolder()), environment);
    const struct
    {
        const char* name;
        const char* threat;
    } objects[] = {{"svch0st.exe", "Trojan.Win32.Agent"}, {"hook.dll", "Spyware.KeyLog"}};
    for (const auto& object : objects) {
        const QString host = scratch.filePath(QLatin1String(object.name));
        QFile file(host);
        if (file.open(QIODevice::WriteOnly))
            file.write("MZ");
        file.close();
        try {
            store.Quarantine(environment.files().toWindowsPath(host), QLatin1String(object.threat));
        } catch (const EQuarantine& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        }
    }
    return paths;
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
    const std::unique_ptr<Environment> environment =
        Environment::openOrEmpty(Environment::defaultPrefix());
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
    dialog.hide();

    const test::SchedulerStandIns scheduler;
    const QTemporaryDir optionsScratch;
    const OwnPaths optionPaths = optionsFixture(optionsScratch, OwnPaths::resolve(), *environment);
    TSetting optionSettings(optionPaths, *environment);
    optionSettings.Load();
    optionSettings.Language = settings.Language;
    optionSettings.Save();
    TIgnore optionIgnore(optionPaths.dataDir, optionPaths.programDir);
    optionIgnore.Load();
    ScheduledTaskModes tasks(
        [] { return createTaskScheduler(); },
        scheduledScanCommand(QStringLiteral("/opt/teliq/veridon"), {}, optionPaths),
        scheduledUpdateCommand(optionPaths, {}, {}));
    TManageForm options(form,
                        {optionSettings, &optionIgnore, *environment,
                         QuarantineStore::folderOf(optionPaths.stateFolder()), tasks, dialog, [&] {
                             optionSettings.selectLanguage();
                             translateAll(optionSettings.language());
                         }});
    options.show();
    const struct
    {
        int node;
        const char* name;
    } pages[] = {{0, "options-setting"},    {4, "options-quarantine"}, {5, "options-ignore"},
                 {3, "options-autoscan"},   {7, "options-update"},     {9, "options-protect"},
                 {10, "options-interface"}, {2, "options-scan"},       {8, "options-network"}};
    for (const auto& page : pages) {
        options.selectNode(page.node);
        save(options, folder, page.name);
    }
    return 0;
}
