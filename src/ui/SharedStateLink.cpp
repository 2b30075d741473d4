/*
 * Ties the main window to a block of state shared with other programs. The constructor announces
 * the window and registers watches that route what others write into the window: a context-menu
 * file name, the file protection scanned last, an updater finish and tray commands. follow mirrors
 * the scan state into the block. exitProgram, reached through the window's exitRequested signal,
 * sends the closing notices and clears the running and scanning flags. Every notice goes through
 * tellTray, which spaces the notices so that a polling reader sees each one.
 */
#include "ui/SharedStateLink.h"

#include "app/ContextMenuTarget.h"
#include "app/QueuedDispatcher.h"
#include "app/TDataState.h"
#include "app/TrayLink.h"
#include "platform/SingleInstance.h"
#include "ui/CompanionPrograms.h"
#include "ui/MainFormCommand.h"
#include "ui/ProtectPage.h"
#include "ui/ScanFlow.h"
#include "ui/TISMainForm.h"

#include <QThread>

namespace veridon::ui {
namespace {

using TrayNames::kScanning;
using TrayNames::kTrayExit;
// Short names for the shared keys this file writes and watches.
const QString& kToTray = TrayNames::kMainToTray;
const QString& kFromTray = TrayNames::kTrayToMain;
const QString& kRunning = TrayNames::kMainRunning;

} // namespace

// Members are built in declaration order, so m_state comes after m_window and m_environment, which
// its watch callbacks use.
SharedStateLink::SharedStateLink(TISMainForm& window, const Environment& environment,
                                 const QString& objectName)
    : m_window(window), m_environment(environment),
      m_state(std::make_unique<TDataState>(objectName, queuedDispatcher(this)))
{
    // A "tray_exit" of an earlier run must not end this one.
    if (m_state->GetString(kFromTray, {}) == kTrayExit)
        m_state->SetString(kFromTray, QStringLiteral("Nothing but clear the data"));
    // The tray hears "main_run" before the running flag is set.
    tellTray(QStringLiteral("main_run"));
    setRunning(true);

    // The written file name is resolved against the environment into a scan target before the
    // window scans it.
    m_state->Watch(StateType::String, QStringLiteral("orvelext_filename"),
                   [this](const StateValue& value) {
                       m_window.scanByContextMenu(
                           contextMenuScanTarget(m_environment, std::get<QString>(value)));
                   });
    m_state->Watch(StateType::String, QStringLiteral("protect_lastscanned"),
                   [this](const StateValue& value) {
                       m_window.protectPage()->showLastFileScanned(std::get<QString>(value));
                   });
    // The written value is ignored: any write of this key reloads the settings.
    m_state->Watch(StateType::Boolean, QStringLiteral("updater_finish"), [this](const StateValue&) {
        m_window.handleCommand(MainFormCommand::kReloadSettings);
    });
    // Whatever text is written to the tray-to-main key becomes a text command of the window.
    m_state->Watch(StateType::String, kFromTray, [this](const StateValue& value) {
        m_window.runTextCommand(std::get<QString>(value));
    });

    // exitProgram receives the exit command and sends "main_exit" only when the exit was not asked
    // for by the tray.
    connect(&window, &TISMainForm::exitRequested, this, &SharedStateLink::exitProgram);
}

SharedStateLink::~SharedStateLink()
{
    // After exitProgram has run, m_running is already false and nothing is written again.
    if (m_running)
        setRunning(false);
}

void SharedStateLink::ensureTrayProgramRuns(const CompanionPrograms& companions)
{
    // A tray program that runs already is told to reload its settings instead of being started a
    // second time.
    if (instanceRuns(TrayNames::kProgram))
        tellTray(QStringLiteral("setting_changed"));
    else
        companions.start(QStringLiteral("ORVELtray.exe"), {QStringLiteral("RunByMainForm")});
}

void SharedStateLink::follow(ScanFlow& flow)
{
    connect(&flow, &ScanFlow::scanningChanged, this,
            [this](bool scanning) { m_state->SetBool(kScanning, scanning); });
    connect(&flow, &ScanFlow::trayNotice, this, &SharedStateLink::tellTray);
}

void SharedStateLink::tellTray(const QString& notice)
{
    // The tray program polls the value: a notice written over before a few of
    // its polls went by ("main_run" by the first "setting_changed", "begin_scan"
    // by the statistics' refresh) would never reach it.
    if (m_lastNotice.isValid()) {
        // Example: with 25 ms spacing, a notice 10 ms after the last one sleeps 15 ms first, and
        // one after 30 ms does not wait. The sleep blocks the calling thread.
        const qint64 wait = kNoticeSpacingMs - m_lastNotice.elapsed();
        if (wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
    }
    m_state->SetString(kToTray, notice);
    // The timer restarts after each write, so the spacing counts from the latest notice.
    m_lastNotice.start();
}

void SharedStateLink::exitProgram(const QString& command)
{
    tellTray(QStringLiteral("end_scan"));
    if (command != kTrayExit)
        tellTray(QStringLiteral("main_exit"));
    setRunning(false);
    // The scanning flag is cleared after the notices and the running flag.
    m_state->SetBool(kScanning, false);
}

void SharedStateLink::setRunning(bool running)
{
    // The shared value is written before the member records it.
    m_state->SetBool(kRunning, running);
    m_running = running;
}

} // namespace veridon::ui
