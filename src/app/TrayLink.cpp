/*
 * The tray program's end of the shared block. The constructor makes sure the entries this program
 * writes exist, then watches the main program's notice entry and routes each reported text through
 * handleNotice to one of the handlers. Commands and the last analysed path are written as string
 * entries, and the two status flags are read with false as their default.
 */
#include "app/TrayLink.h"

namespace veridon {

TrayLink::TrayLink(const QString& objectName, TDataThread::Dispatcher dispatcher, Handlers handlers)
    : m_state(objectName, std::move(dispatcher)), m_handlers(std::move(handlers))
{
    // Written early: entries are created without a lock, so each program makes
    // its own before the others are busy.
    if (!m_state.read(StateType::String, TrayNames::kTrayToMain))
        m_state.SetString(TrayNames::kTrayToMain, QString());
    if (!m_state.read(StateType::String, TrayNames::kLastScanned))
        m_state.SetString(TrayNames::kLastScanned, QString());
    m_state.Watch(StateType::String, TrayNames::kMainToTray,
                  [this](const StateValue& value) { handleNotice(std::get<QString>(value)); });
}

void TrayLink::handleNotice(const QString& notice) const
{
    // Points into m_handlers, so the chosen function is called in place and not copied.
    const std::function<void()>* handler = nullptr;
    if (notice == TrayNames::kMainRun)
        handler = &m_handlers.mainRun;
    else if (notice == TrayNames::kSettingChanged)
        handler = &m_handlers.settingChanged;
    else if (notice == TrayNames::kBeginScan)
        handler = &m_handlers.scanBegan;
    else if (notice == TrayNames::kEndScan)
        handler = &m_handlers.scanEnded;
    else if (notice == TrayNames::kMainExit)
        handler = &m_handlers.mainExit;
    // An unknown text leaves the pointer null and an unset handler is an empty function; both are
    // skipped, so neither one throws.
    if (handler && *handler)
        (*handler)();
}

void TrayLink::sendToMain(const QString& command)
{
    m_state.SetString(TrayNames::kTrayToMain, command);
}

void TrayLink::reportAnalysed(const QString& path)
{
    m_state.SetString(TrayNames::kLastScanned, path);
}

bool TrayLink::mainRunning() const
{
    return m_state.GetBool(TrayNames::kMainRunning, false);
}

bool TrayLink::scanning() const
{
    return m_state.GetBool(TrayNames::kScanning, false);
}

} // namespace veridon
