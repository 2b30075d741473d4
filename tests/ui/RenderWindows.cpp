// Renders every page of the main window and the target dialog to PNG files,
// on whatever platform Qt is given (offscreen by default):
//   veridon-render-windows OUTPUT_DIR [LANGUAGE]
// The results page is filled with detections of each kind and state. The
// prefix is $WINEPREFIX when it exists, else the host file system alone.
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "tools/TLanguage.h"
#include "ui/ProtectPage.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/ScanProcessView.h"
#include "ui/ScanResultView.h"
#include "ui/StyleSheet.h"
#include "ui/TISMainForm.h"
#include "ui/TSelectVolumeForm.h"
#include "ui/WindowTranslator.h"

#include <QApplication>
#include <QDir>
#include <QTreeView>
#include <cstdio>

using namespace veridon;
using namespace veridon::ui;

namespace {

void save(QWidget& widget, const QString& folder, const char* name)
{
    QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!widget.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void fillResults(TISMainForm& form)
{
    const TDetectionRecord records[] = {
        {"Trojan.Win32.Agent", "Memory Process", "C:\\windows\\temp\\svch0st.exe", {}, "1-12", 2},
        {"Trojan.Win32.Agent", "File", "C:\\windows\\temp\\svch0st.exe.bak", {}, "9-12", 2},
        {"Adware.BargainBar", "Folder", "C:\\Program Files\\BargainBar", {}, "10-3", 2},
        {"Adware.BargainBar",
         "Registry Key",
         "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser "
         "Helper "
         "Objects\\{6D3F2A41-0000-4B1C-9C7E-1F2A3B4C5D6E}",
         {},
         "4-7",
         2},
        {"Hijack.StartPage", "Registry Data",
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main Value=Start Page",
         "http://search.example.invalid/", "5-2", 2},
        {"Tracking.Cookie", "Cookies", "Cookie:ann@ads.example.invalid/", {}, "6-40", 1},
        {"Tracking.Cookie", "Cookies", "Cookie:ann@counter.example.invalid/", {}, "6-41", 1},
        {"Spyware.KeyLog", "File", "C:\\users\\ann\\AppData\\Roaming\\kl\\hook.dll", {}, "11-5", 2},
    };
    for (const TDetectionRecord& record : records)
        form.resultsTable().addDetection(record);
    form.results().rows()[2].imageIndex = ResultsTableModel::kRemovedImage;
    form.results().rows()[4].checked = false;
    form.resultsTable().refreshAll();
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
    form.setLanguage(&language);
    translateAll(language);
    form.resize(900, 600);
    form.show();

    save(form, folder, "status");
    form.navigateTo(TISMainForm::kScanPage);
    save(form, folder, "scan-method");
    form.scanPage()->processView()->beginScan(QStringLiteral("Performing Smart Scan"), QString(),
                                              QStringLiteral("Ready to Scan"));
    form.scanPage()->processView()->showArea(QStringLiteral("Scan For File System"));
    form.scanPage()->processView()->showObject(
        QStringLiteral("C:\\windows\\system32\\drivers\\etc\\hosts"), 1234, 3);
    form.scanPage()->processView()->setProgress(42);
    form.handleCommand(2);
    form.scanPage()->showSubPage(ScanPage::kProcess);
    save(form, folder, "scan-process");
    fillResults(form);
    form.scanPage()->showSubPage(ScanPage::kResult);
    form.scanPage()->resultView()->list()->setCurrentIndex(form.resultsTable().index(1, 0));
    save(form, folder, "scan-result");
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
