#pragma once

#include <QString>
#include <QtGlobal>

namespace veridon::ui {

// The elapsed time of a scan as the Process page counts it: on each tick the
// clock adds at most one second, when the time since the start differs from
// the time already accounted for by a second or more, so after a stall it
// catches up over the following ticks. Time spent paused is not counted.
// Ticks are milliseconds of a 32-bit counter that may wrap.
class ElapsedClock
{
public:
    void start(quint32 now);
    void pause(quint32 now);
    void resume(quint32 now);
    // Returns the seconds counted so far.
    qint64 tick(quint32 now);

    qint64 seconds() const { return m_seconds; }
    // "hh:mm:ss".
    QString text() const;

private:
    quint32 m_startTick = 0;
    quint32 m_pausedAt = 0;
    qint64 m_accounted = 0;
    qint64 m_seconds = 0;
};

} // namespace veridon::ui
