#pragma once

#include "app/RealTimeProtection.h"
#include "app/TSetting.h"
#include "app/TrayLink.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace veridon {
class Environment;
}

namespace veridon::tray {

class Notifier;

// The tray program: the icon with its menu, the notices of the main program,
// and real-time protection as the settings ask for it. Without a tray host
// (no status-notifier service) it runs all the same, without an icon.
class TTrayForm : public QObject
{
    Q_OBJECT
public:
    TTrayForm(Environment& environment, const OwnPaths& paths, const QString& stateObject,
              QObject* parent = nullptr);
    ~TTrayForm() override;

    QMenu* menu() const { return m_menu.get(); }
    // Whether the icon shows a running scan.
    bool showsScan() const { return m_scanning; }

Q_SIGNALS:
    // The user chose Exit: the main program was told "tray_exit".
    void exitRequested();

private:
    QAction* addMenuItem(const char* objectName, const char* defaultCaption,
                         void (TTrayForm::*slot)());
    void showMainWindow();
    void scanComputer();
    void showSetting();
    void proxySetting();
    void exitBoth();
    // Sends a command to the main program, starting it first when it is not running.
    void commandMain(const QString& command);

    void onMainRun();
    void onSettingChanged();
    void onScanBegan();
    void onScanEnded();
    void onMainExit();

    void reloadSettings();
    void applyProtection();
    void setScanning(bool scanning);
    QString text(const char* key, const char* defaultText) const;

    void onThreat(const ThreatFound& threat);
    void onHandled(const ThreatFound& threat, bool gone, const QString& outcome);

    Environment& m_environment;
    OwnPaths m_paths;
    TSetting m_settings;
    QIcon m_idleIcon;
    QIcon m_scanIcon;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon = nullptr; // null without a tray host
    Notifier* m_notifier = nullptr;
    std::unique_ptr<TrayLink> m_link;
    std::unique_ptr<RealTimeProtection> m_protection;
    bool m_scanning = false;
    bool m_scanEndPending = false;
    QString m_pendingCommand; // for a main program being started
    QString m_definitionVersion;
};

} // namespace veridon::tray
