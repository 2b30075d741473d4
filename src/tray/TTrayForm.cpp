/*
 * Runs the tray side of the program. Its tray menu and icon send commands to the main window over
 * a TrayLink, and start the main program when no window runs. Real-time protection events become
 * notifications and questions. Settings load at construction and reload on each settings notice
 * from the main window; these notices also decide whether update and scan-end notices appear.
 * Protection callbacks that show anything are posted to this object's event loop with queued calls
 * before they touch the notifier. The icon switches between idle and scanning images as the main
 * window reports scans beginning and ending.
 */
#include "tray/TTrayForm.h"

#include "app/QueuedDispatcher.h"
#include "app/TrayLink.h"
#include "platform/Environment.h"
#include "platform/SingleInstance.h"
#include "tray/Notifier.h"
#include "tray/TrayIcons.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMetaObject>
#include <QProcess>
#include <QSystemTrayIcon>

namespace veridon::tray {
namespace {

// 1048576 bytes, used to scale the maximum file size setting, which is kept in megabytes.
constexpr std::int64_t kMegabyte = 1 << 20;

} // namespace

TTrayForm::TTrayForm(Environment& environment, const OwnPaths& paths, const QString& stateObject,
                     QObject* parent)
    : QObject(parent), m_environment(environment), m_paths(paths), m_settings(paths, environment),
      m_idleIcon(trayIcon(false)), m_scanIcon(trayIcon(true)), m_menu(std::make_unique<QMenu>())
{
    setObjectName(QStringLiteral("TTrayForm"));
    m_settings.Load();
    // Remembers the version seen now, so a later settings notice can tell that an update finished.
    m_definitionVersion = m_settings.DefinitionVersion;

    m_menu->setObjectName(QStringLiteral("PopupMenu_Tray"));
    addMenuItem("MenuItem_Tray_ShowMain", "Open Teliq Veridon", &TTrayForm::showMainWindow);
    addMenuItem("MenuItem_Tray_Scan", "Scan Computer", &TTrayForm::scanComputer);
    m_menu->addSeparator();
    addMenuItem("MenuItem_Tray_Setting", "Settings...", &TTrayForm::showSetting);
    addMenuItem("MenuItem_Tray_Proxy", "Proxy Settings...", &TTrayForm::proxySetting);
    m_menu->addSeparator();
    addMenuItem("MenuItem_Tray_Exit", "Exit", &TTrayForm::exitBoth);

    // Without a tray host no icon is created here.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon = new QSystemTrayIcon(m_idleIcon, this);
        m_icon->setToolTip(QStringLiteral("Teliq Veridon"));
        m_icon->setContextMenu(m_menu.get());
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // A single click or a double click opens the main window; the right-click menu
                    // comes from setContextMenu.
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick)
                        showMainWindow();
                });
        m_icon->show();
    }
    // Made after the icon so that it receives the icon when one exists.
    m_notifier = new Notifier(m_icon, this);

    m_link = std::make_unique<TrayLink>(
        stateObject, queuedDispatcher(this),
        TrayLink::Handlers{[this] { onMainRun(); }, [this] { onSettingChanged(); },
                           [this] { onScanBegan(); }, [this] { onScanEnded(); },
                           [this] { onMainExit(); }});
    // Failures the link reports at start are shown as warnings.
    for (const QString& failure : m_link->failures())
        m_notifier->notify(QStringLiteral("Teliq Veridon"), failure, true);
    // Picks up a scan that is already running when the tray starts.
    setScanning(m_link->scanning());

    RealTimeProtection::Events events;
    // Analysed paths go straight to the link, without a queued call.
    events.analysed = [this](const QString& path) { m_link->reportAnalysed(path); };
    events.askToRemove = [this](const ThreatFound& threat) {
        // The question is posted with a queued call, so its notification or dialog is made on this
        // object's thread.
        QMetaObject::invokeMethod(
            this, [this, threat] { onThreat(threat); }, Qt::QueuedConnection);
    };
    events.handled = [this](const ThreatFound& threat, const RemovalOutcome* outcome) {
        // A null outcome means the file was left alone; only an outcome marked gone lets onHandled
        // tell the main window.
        const bool gone = outcome && outcome->gone;
        QString what;
        if (!outcome)
            what = text("TrayThreatLeft", "The file was left where it is.");
        else if (outcome->step == RemovalOutcome::Step::Quarantined)
            what = text("TrayThreatQuarantined", "The file was moved to the quarantine.");
        else if (outcome->step == RemovalOutcome::Step::Removed)
            what = text("TrayThreatRemoved", "The file was removed.");
        else if (outcome->step == RemovalOutcome::Step::DeleteToReboot)
            what = text("TrayThreatAtRestart", "The file will be removed at the next restart.");
        else
            what =
                text("TrayThreatNotRemoved", "The file could not be removed: ") + outcome->reason;
        // The message text is built here, and only the showing is posted.
        QMetaObject::invokeMethod(
            this, [this, threat, gone, what] { onHandled(threat, gone, what); },
            Qt::QueuedConnection);
    };
    events.notice = [this](const QString& message) {
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                m_notifier->notify(text("TrayProtection", "Real-time Protection"), message, true);
            },
            Qt::QueuedConnection);
    };
    // Created last, once every event handler is set; applyProtection dereferences it, so the order
    // matters.
    m_protection = std::make_unique<RealTimeProtection>(
        environment, paths, RealTimeProtection::defaultRoots(environment), std::move(events));
    applyProtection();
}

TTrayForm::~TTrayForm() = default;

QAction* TTrayForm::addMenuItem(const char* objectName, const char* defaultCaption,
                                void (TTrayForm::*slot)())
{
    const QString name = QLatin1String(objectName);
    QAction* action = m_menu->addAction(
        m_settings.text(name + QStringLiteral(".Caption"), QLatin1String(defaultCaption)));
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

QString TTrayForm::text(const char* key, const char* defaultText) const
{
    return m_settings.text(QLatin1String(key), QLatin1String(defaultText));
}

void TTrayForm::showMainWindow()
{
    commandMain(TrayNames::kShowMainWindow);
}

void TTrayForm::scanComputer()
{
    commandMain(TrayNames::kScanComputer);
}

void TTrayForm::showSetting()
{
    commandMain(TrayNames::kShowSetting);
}

void TTrayForm::proxySetting()
{
    commandMain(TrayNames::kProxySetting);
}

void TTrayForm::exitBoth()
{
    // The main window is told before the tray asks to end.
    m_link->sendToMain(TrayNames::kTrayExit);
    Q_EMIT exitRequested();
}

void TTrayForm::commandMain(const QString& command)
{
    // When a window is running, the command goes over the link at once.
    if (instanceRuns(TrayNames::kMainWindow)) {
        m_link->sendToMain(command);
        return;
    }
    // A command written before the window watches for it is never read: it
    // goes once the window reports "main_run". A new window shows itself.
    m_pendingCommand = command == TrayNames::kShowMainWindow ? QString() : command;
    // The program starts from the tray's program folder without arguments; a second command before
    // "main_run" replaces the pending one.
    QProcess::startDetached(QDir(m_paths.programDir).filePath(QStringLiteral("veridon")), {});
}

void TTrayForm::onMainRun()
{
    // The pending command is sent once and cleared in the same step.
    if (!m_pendingCommand.isEmpty())
        m_link->sendToMain(std::exchange(m_pendingCommand, QString()));
}

void TTrayForm::reloadSettings()
{
    m_settings.Load();
    applyProtection();
}

void TTrayForm::onSettingChanged()
{
    reloadSettings();
    // Any change of the definition version since the last notice counts as a finished update.
    const bool updated = m_settings.DefinitionVersion != m_definitionVersion;
    m_definitionVersion = m_settings.DefinitionVersion;
    // With balloons off nothing is shown, and a pending scan end is dropped rather than kept for a
    // later notice.
    if (!m_settings.ShowBalloon) {
        m_scanEndPending = false;
        return;
    }
    if (updated)
        m_notifier->notify(
            text("TrayUpdateFinished", "Update finished"),
            text("TrayDefinitionVersion", "Definition version: ") + m_definitionVersion, false);
    // A scan that ended (not one paused) saves its statistics: the first
    // settings notice after "end_scan" tells the end.
    if (std::exchange(m_scanEndPending, false))
        m_notifier->notify(text("TrayScanFinished", "Scan finished"),
                           text("TrayThreatsFound", "Threats found: ") +
                               QString::number(m_settings.LastInjectsFound),
                           m_settings.LastInjectsFound > 0);
}

void TTrayForm::onScanBegan()
{
    m_scanEndPending = false;
    setScanning(true);
}

void TTrayForm::onScanEnded()
{
    // Only a scan the tray saw running leaves a scan-end notice pending; an end_scan with no scan
    // running shows nothing.
    m_scanEndPending = m_scanning;
    setScanning(false);
}

void TTrayForm::onMainExit()
{
    // A main window that exits discards any pending scan-end notice.
    m_scanEndPending = false;
    setScanning(false);
}

void TTrayForm::setScanning(bool scanning)
{
    m_scanning = scanning;
    if (m_icon) {
        m_icon->setIcon(scanning ? m_scanIcon : m_idleIcon);
        m_icon->setToolTip(scanning ? text("TrayScanning", "Teliq Veridon - scanning")
                                    : QStringLiteral("Teliq Veridon"));
    }
}

void TTrayForm::applyProtection()
{
    ProtectionSettings settings;
    settings.on = m_settings.FileProtectOn;
    // The protection asks first only when the level is "High", in any letter case.
    settings.askFirst =
        m_settings.ProtectLevel.compare(QLatin1String("High"), Qt::CaseInsensitive) == 0;
    settings.quarantine = m_settings.QuarantineRemove;
    // The limit is at least 1 MB: a setting of 0 gives 1048576 bytes, and 50 gives 52428800.
    settings.maxFileSize = std::int64_t(std::max(1, m_settings.ScanMaxFilesize)) * kMegabyte;
    m_protection->apply(settings);
}

void TTrayForm::onThreat(const ThreatFound& threat)
{
    const QString message =
        text("TrayThreatAsk", "%1 was found in %2. Remove it?").arg(threat.threatName, threat.path);
    // The answer callback hands the same threat back to the protection along with the user's
    // choice.
    m_notifier->ask(text("TrayThreatTitle", "Threat detected"), message,
                    text("TrayRemove", "Remove"), text("TrayKeep", "Keep"),
                    [this, threat](bool remove) { m_protection->answer(threat, remove); });
}

void TTrayForm::onHandled(const ThreatFound& threat, bool gone, const QString& outcome)
{
    // The notice shows the threat name and path, then the outcome on a second line; after that, a
    // settings notice goes out only when the file is gone and a main window runs.
    m_notifier->notify(text("TrayThreatTitle", "Threat detected"),
                       threat.threatName + QStringLiteral(": ") + threat.path +
                           QStringLiteral("\n") + outcome,
                       true);
    // The main window recounts its quarantine when settings change.
    if (gone && instanceRuns(TrayNames::kMainWindow))
        m_link->sendToMain(TrayNames::kSettingChanged);
}

} // namespace veridon::tray
