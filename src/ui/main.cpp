// veridon: the windowed program.
#include "app/ScheduledTaskModes.h"
#include "app/ScheduledTasks.h"
#include "app/TDataState.h"
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "app/TrayLink.h"
#include "platform/Autostart.h"
#include "platform/ContextMenuEntry.h"
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "platform/SecurityCenter.h"
#include "platform/SingleInstance.h"
#include "store/QuarantineStore.h"
#include "ui/CompanionPrograms.h"
#include "ui/MainFormCommand.h"
#include "ui/SharedStateLink.h"
#include "ui/StartSwitch.h"
#include "ui/StyleSheet.h"
#include "ui/TISMainForm.h"
#include "ui/TManageForm.h"
#include "ui/TSelectVolumeForm.h"
#include "ui/WindowScanning.h"
#include "ui/WindowStatus.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>
#include <exception>

using namespace veridon;
using namespace veridon::ui;

int main(int argc, char** argv)
{
    // The switch is read before Qt takes its own options out of the list.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartSwitch startSwitch = startSwitchOf(arguments);

    const std::unique_ptr<SingleInstance> instance = createSingleInstance(TrayNames::kMainWindow);
    switch (instance->claim()) {
    case SingleInstance::Claim::Second:
        handOver(*instance, startSwitch);
        return 0;
    case SingleInstance::Claim::Failed:
        std::fprintf(stderr, "veridon: %s\n", qPrintable(instance->errorText()));
        return 1;
    case SingleInstance::Claim::First:
        break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(TrayNames::kMainWindow);
    // Closing the window may only hide it; the program ends by "main_exit".
    QApplication::setQuitOnLastWindowClosed(false);
    applyProgramLook(application);

    const OwnPaths paths = OwnPaths::resolve();
    // No prefix yet, or a broken one: the host file system alone is still
    // worth scanning.
    QString noPrefix;
    const std::unique_ptr<Environment> environment =
        Environment::openOrEmpty(Environment::defaultPrefix(), &noPrefix);
    if (!noPrefix.isEmpty())
        std::fprintf(stderr, "veridon: %s\n", qPrintable(noPrefix));

    // The window's creation steps, in their order: the window itself, the
    // shared block with the tray program, the tray program, the settings and
    // the ignore list.
    TISMainForm mainForm;
    SharedStateLink link(mainForm, *environment, TDataState::defaultObjectName());
    for (const QString& failure : link.state().failures())
        QMessageBox::warning(nullptr, mainForm.windowTitle(), failure);
    link.ensureTrayProgramRuns(CompanionPrograms(paths.programDir, environment->prefixDir()));

    // Loaded and saved at once: a first start leaves a complete config.ini.
    TSetting settings(paths, *environment);
    settings.Load();
    settings.update([](TSetting& s) { s.normalise(); });

    TIgnore ignore(paths.dataDir, paths.programDir);
    try {
        ignore.Load();
    } catch (const std::exception& error) {
        // The list starts empty; the next Add to Ignore tries to write it again.
        std::fprintf(stderr, "veridon: %s\n", error.what());
    }

    TSelectVolumeForm selectVolumeForm(*environment, &mainForm);
    WindowScanning scanning(mainForm, selectVolumeForm, *environment, paths, settings, &ignore);
    scanning.flow().setStartedBySchedule(startSwitch == StartSwitch::Schedule);
    link.follow(scanning.flow());
    WindowStatus status(mainForm, *environment, paths, settings, createSecurityCenter(),
                        createAutostart(), createContextMenuEntry(),
                        CompanionPrograms(paths.programDir, environment->prefixDir()));
    QObject::connect(&status, &WindowStatus::trayNotice, &link, &SharedStateLink::tellTray);
    QObject::connect(&scanning.flow(), &ScanFlow::statisticsChanged, &status,
                     &WindowStatus::refresh);
    QObject::connect(&scanning.actions(), &ResultsActions::statisticsChanged, &status,
                     &WindowStatus::refresh);
    // Applies the settings to the windows and translates every one of them.
    status.refresh();

    // The weekly tasks run this very program, told the prefix and folders it
    // works with now.
    const QString prefix = environment->prefixDir().isEmpty()
                               ? QString()
                               : QFileInfo(environment->prefixDir()).absoluteFilePath();
    ScheduledTaskModes tasks(
        [] { return createTaskScheduler(); },
        scheduledScanCommand(QCoreApplication::applicationFilePath(), prefix, paths),
        scheduledUpdateCommand(paths, prefix,
                               QStandardPaths::findExecutable(QStringLiteral("wine"))));
    TManageForm options(mainForm, {settings, &ignore, *environment,
                                   QuarantineStore::folderOf(paths.stateFolder()), tasks,
                                   selectVolumeForm, [&status] { status.refresh(); }});
    QObject::connect(&mainForm, &TISMainForm::optionsRequested, &options, &TManageForm::openAt);

    if (!instance->listen([&mainForm](int code) { mainForm.handleCommand(code); }))
        std::fprintf(stderr, "veridon: %s\n", qPrintable(instance->errorText()));

    environment->system().trimWorkingSet();
    if (startSwitch == StartSwitch::Schedule)
        mainForm.postCommand(MainFormCommand::kScheduledScan);
    else if (startSwitch != StartSwitch::AutoScan)
        mainForm.show();
    application.exec();
    return 0;
}
