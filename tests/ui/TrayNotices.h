#pragma once

#include "app/TDataState.h"

#include <QStringList>
#include <mutex>

namespace veridon::test {

// Every value of maintotray_inform written after it started, in order, as the
// tray program would see them: a watcher of its own on the block.
class TrayNotices
{
public:
    explicit TrayNotices(const QString& block) : m_state(block)
    {
        m_state.Watch(StateType::String, QStringLiteral("maintotray_inform"),
                      [this](const StateValue& value) {
                          std::lock_guard lock(m_mutex);
                          m_seen.append(std::get<QString>(value));
                      });
    }

    QStringList seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    std::mutex m_mutex;
    QStringList m_seen;
    TDataState m_state; // last: its watcher stops first
};

} // namespace veridon::test
