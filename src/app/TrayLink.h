#pragma once

#include "app/TDataState.h"

#include <QString>
#include <functional>

namespace veridon {

// The names the main program and the tray program meet by.
namespace TrayNames {
// The main window's single-instance name (its caption).
inline const QString kMainWindow = QStringLiteral("Teliq Veridon");
// The tray program: its file in the program folder and its single-instance name.
inline const QString kProgram = QStringLiteral("ORVELtray");
// The argument the main window starts it with.
inline const QString kRunByMainForm = QStringLiteral("RunByMainForm");

// Values of the shared block.
inline const QString kMainToTray = QStringLiteral("maintotray_inform");
inline const QString kTrayToMain = QStringLiteral("traytomain_inform");
inline const QString kLastScanned = QStringLiteral("protect_lastscanned");
inline const QString kMainRunning = QStringLiteral("orvel_running");
inline const QString kScanning = QStringLiteral("orvel_scanning");

// Notices of the main program.
inline const QString kMainRun = QStringLiteral("main_run");
inline const QString kSettingChanged = QStringLiteral("setting_changed");
inline const QString kBeginScan = QStringLiteral("begin_scan");
inline const QString kEndScan = QStringLiteral("end_scan");
inline const QString kMainExit = QStringLiteral("main_exit");

// Commands of the tray program.
inline const QString kTrayExit = QStringLiteral("tray_exit");
inline const QString kShowMainWindow = QStringLiteral("show_main_window");
inline const QString kScanComputer = QStringLiteral("scan_computer");
inline const QString kShowSetting = QStringLiteral("show_setting");
inline const QString kProxySetting = QStringLiteral("proxy_setting");
} // namespace TrayNames

// The tray program's side of the shared block: it follows the main program's
// notices in "maintotray_inform", sends its commands through
// "traytomain_inform" and reports the file real-time protection analysed last
// in "protect_lastscanned".
class TrayLink
{
public:
    struct Handlers
    {
        std::function<void()> mainRun;
        std::function<void()> settingChanged;
        std::function<void()> scanBegan;
        std::function<void()> scanEnded;
        std::function<void()> mainExit;
    };

    // Opens the block `objectName`; notices reach the handlers through `dispatcher`.
    TrayLink(const QString& objectName, TDataThread::Dispatcher dispatcher, Handlers handlers);

    bool isOpen() const { return m_state.isOpen(); }
    const QStringList& failures() const { return m_state.failures(); }

    // Runs the handler of one notice; other texts do nothing.
    void handleNotice(const QString& notice) const;
    void sendToMain(const QString& command);
    // Any thread.
    void reportAnalysed(const QString& path);
    // The main program runs and says so.
    bool mainRunning() const;
    bool scanning() const;

private:
    TDataState m_state;
    Handlers m_handlers;
};

} // namespace veridon
