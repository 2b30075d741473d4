/*
 * Builds a dispatcher that posts each job to the receiver's thread, to run later through its event
 * loop.
 */
#include "app/QueuedDispatcher.h"

#include <QMetaObject>
#include <QObject>

namespace veridon {

TDataThread::Dispatcher queuedDispatcher(QObject* receiver)
{
    return [receiver](std::function<void()> job) {
        QMetaObject::invokeMethod(receiver, std::move(job), Qt::QueuedConnection);
    };
}

} // namespace veridon
