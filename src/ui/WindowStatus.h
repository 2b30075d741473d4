#pragma once

#include "app/CompanionTools.h"
#include "app/TSetting.h"
#include "platform/Autostart.h"
#include "platform/ContextMenuEntry.h"
#include "ui/CompanionPrograms.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace veridon {
class Environment;
class SecurityCenter;
class TCheckThread;
struct CheckFindings;
struct OwnPaths;
} // namespace veridon

namespace veridon::ui {

class TISMainForm;

// The status side of the main window: the status refresh drawn on the Status
// and Protect pages, the security analysis ("Check Now") on a thread of its
// own, the Status page's links, the Protect page's switches and the Tools page
// with its tools. The pages draw; the core computes. It lives no longer than
// the window, the environment and the settings.
class WindowStatus : public QObject
{
    Q_OBJECT
public:
    WindowStatus(TISMainForm& window, Environment& environment, const OwnPaths& paths,
                 TSetting& settings, std::unique_ptr<SecurityCenter> securityCenter,
                 std::unique_ptr<Autostart> autostart,
                 std::unique_ptr<ContextMenuEntry> contextMenu, CompanionPrograms companions);
    ~WindowStatus() override;

    // The status refresh: the language again, every line of the Status and
    // Protect pages, the window's transparency, the tray program's autostart
    // entry; it ends with the "setting_changed" notice.
    void refresh();
    // Load the settings again, then refresh (tray's "setting_changed",
    // command 101, the updater's end).
    void reload();
    // The security analysis; a second request while one runs is ignored.
    void checkNow();
    bool checkRunning() const { return m_check != nullptr; }

    const CompanionPrograms& companions() const { return m_companions; }

Q_SIGNALS:
    // For the tray program's "maintotray_inform" value.
    void trayNotice(const QString& notice);

private:
    void fillTools();
    void toggleProtection(bool TSetting::*field);
    void changeSetting(const std::function<void(TSetting&)>& change);
    void checkFinished(const CheckFindings& findings);
    void openScanHistory();
    void openSecurityCenter();

    TISMainForm& m_window;
    Environment& m_environment;
    const OwnPaths& m_paths;
    TSetting& m_settings;
    std::unique_ptr<SecurityCenter> m_securityCenter;
    std::unique_ptr<Autostart> m_autostart;
    std::unique_ptr<ContextMenuEntry> m_contextMenu;
    CompanionPrograms m_companions;
    std::vector<CompanionTool> m_tools;
    std::unique_ptr<TCheckThread> m_check;
};

} // namespace veridon::ui
