// A first instance for the single-instance tests: claims the instance name,
// writes each command it receives to a log file, and answers after a delay,
// so that a test can see whether a sender waited for the handling.
//   instance_probe LOG [DELAY_MS]
// Exit status: 0 after command 100, 3 when another instance owns the name,
// 4 when the runtime folder is unusable.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <cstdlib>

using namespace veridon;

namespace {

void appendLine(const QString& path, const QByteArray& line)
{
    QFile log(path);
    if (log.open(QIODevice::Append))
        log.write(line + '\n');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const QString logPath = QString::fromLocal8Bit(argv[1]);
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 0;

    const auto instance = createSingleInstance(QStringLiteral("Teliq Veridon"));
    switch (instance->claim()) {
    case SingleInstance::Claim::Second:
        return 3;
    case SingleInstance::Claim::Failed:
        return 4;
    case SingleInstance::Claim::First:
        break;
    }
    const bool listening = instance->listen([&](int code) {
        appendLine(logPath, "got " + QByteArray::number(code));
        QThread::msleep(ulong(delayMs));
        appendLine(logPath, "handled " + QByteArray::number(code));
        if (code == 100)
            QCoreApplication::quit();
    });
    if (!listening)
        return 5;
    std::puts("ready");
    std::fflush(stdout);
    return application.exec();
}
