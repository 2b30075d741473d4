// veridon-scan window-scan: the file manager's scan request reaches a running
// window as the Windows path of the chosen item, whatever its name holds.
#include "app/QueuedDispatcher.h"
#include "app/TDataState.h"
#include "platform/SingleInstance.h"
#include "support/QtPrinting.h"
#include "support/TempDir.h"
#include "support/UniqueSharedObject.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;

namespace {

struct Outcome
{
    int exitCode = -1;
    QString err;
};

// A stand-in for the running window: it owns the instance, answers commands
// and watches the request value, as the window does.
class WindowScanRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("WINEPREFIX", QFile::encodeName(runtime.file(QStringLiteral("no-prefix"))));
        instance = createSingleInstance(QStringLiteral("Teliq Veridon"));
        ASSERT_EQ(instance->claim(), SingleInstance::Claim::First);
        ASSERT_TRUE(instance->listen([this](int code) { commands.append(code); }));
        state.Watch(StateType::String, QStringLiteral("orvelext_filename"),
                    [this](const StateValue& value) { requests.append(std::get<QString>(value)); });
    }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    // Runs the request while the "window" serves its event loop.
    Outcome request(const QString& path, qsizetype expectRequests)
    {
        QProcess scan;
        scan.start(VERIDON_SCAN_EXE, {QStringLiteral("window-scan"), QStringLiteral("--object"),
                                      object.name(), QStringLiteral("--"), path});
        const QDeadlineTimer patience(30000);
        while (!patience.hasExpired() &&
               (scan.state() != QProcess::NotRunning || requests.size() < expectRequests))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return {scan.exitCode(), QString::fromLocal8Bit(scan.readAllStandardError())};
    }

    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    TempDir runtime;
    UniqueSharedObject object;
    TDataState state{object.name(), queuedDispatcher(&application)};
    std::unique_ptr<SingleInstance> instance;
    QList<int> commands;
    QStringList requests;
};

TEST_F(WindowScanRequest, AwkwardNamesArriveAsTheirDrivePath)
{
    TempDir files;
    const QString names[] = {
        QStringLiteral("it's \"quoted\" $(id) `id`.exe"),
        QStringLiteral("-rf"),
        QStringLiteral("--object"),
        QStringLiteral("line\nbreak.exe"),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("Ünïcødé 文件.dll"),
        QStringLiteral("a folder"),
    };
    for (const QString& name : names) {
        const QString path = name == u"a folder" ? files.mkdir(name) : files.write(name, "MZ");
        const qsizetype before = requests.size();
        const Outcome outcome = request(path, before + 1);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        ASSERT_EQ(requests.size(), before + 1) << name.toStdString();
        EXPECT_EQ(requests.last(), QStringLiteral("Z:") + QString(path).replace(u'/', u'\\'));
    }
    // Each request first brought the window to the front.
    EXPECT_EQ(commands.count(103), qsizetype(std::size(names)));
}

// What would make the window scan something else, or nothing, is refused
// with a reason and never handed over.
TEST_F(WindowScanRequest, PathsWithoutAFaithfulWindowsFormAreRefused)
{
    TempDir files;
    const QString cases[] = {
        files.file(QStringLiteral("missing.exe")),
        files.mkdir(QString(300, u'x')) + u'/' + QString(250, u'y'),
    };
    QDir().mkpath(cases[1]);
    for (const QString& path : cases) {
        const Outcome outcome = request(path, 0);
        EXPECT_EQ(outcome.exitCode, 2) << path.toStdString();
        EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("veridon-scan: ")))
            << outcome.err.toStdString();
    }
    EXPECT_TRUE(requests.isEmpty()) << requests.join(u'|').toStdString();
}

} // namespace
