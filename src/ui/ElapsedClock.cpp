#include "ui/ElapsedClock.h"

#include <cstdlib>

namespace veridon::ui {

void ElapsedClock::start(quint32 now)
{
    m_startTick = now;
    m_pausedAt = now;
    m_accounted = 0;
    m_seconds = 0;
}

void ElapsedClock::pause(quint32 now)
{
    m_pausedAt = now;
}

void ElapsedClock::resume(quint32 now)
{
    // The pause moves the start on by its length (modulo 2^32, like the ticks).
    m_startTick += now - m_pausedAt;
}

qint64 ElapsedClock::tick(quint32 now)
{
    const qint64 elapsed = quint32(now - m_startTick);
    // One second per tick at most; the accounted time moves by exactly that
    // second, so a stall is made up over the ticks that follow.
    if (std::llabs(m_accounted - elapsed) >= 1000) {
        ++m_seconds;
        m_accounted += 1000;
    }
    return m_seconds;
}

QString ElapsedClock::text() const
{
    return QString::asprintf("%.2lld:%.2lld:%.2lld", m_seconds / 3600, m_seconds / 60 % 60,
                             m_seconds % 60);
}

} // namespace veridon::ui
