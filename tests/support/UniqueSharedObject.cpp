#include "support/UniqueSharedObject.h"

#include "platform/SharedMemory.h"

#include <QFile>
#include <QRandomGenerator>
#include <unistd.h>

namespace veridon::test {

UniqueSharedObject::UniqueSharedObject()
    : m_name(QStringLiteral("/veridon-test-%1-%2")
                 .arg(::getpid())
                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')))
{
}

UniqueSharedObject::~UniqueSharedObject()
{
    removeSharedMemory(m_name);
    QFile::remove(hostPath()); // a FIFO or link a test planted
}

QString UniqueSharedObject::hostPath() const
{
    return QStringLiteral("/dev/shm") + m_name;
}

} // namespace veridon::test
