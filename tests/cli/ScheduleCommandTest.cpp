#include "support/QtPrinting.h"
#include "support/SchedulerStandIns.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace veridon::test;

namespace {

struct Outcome
{
    // Starts at -1 so that a process that never reported an exit is not taken for success.
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome schedule(const SchedulerStandIns& standIns, const QStringList& arguments)
{
    QProcess scan;
    QProcessEnvironment environment = standIns.environment();
    environment.insert(QStringLiteral("WINEPREFIX"), QStringLiteral("/home/ann/my prefix"));
    scan.setProcessEnvironment(environment);
    scan.start(VERIDON_SCAN_EXE,
               QStringList({QStringLiteral("--data-dir"), QStringLiteral("/data dir"),
                            QStringLiteral("--program-dir"), QStringLiteral("/pd"),
                            QStringLiteral("schedule")}) +
                   arguments);
    // A timeout fails the test, but the function still returns whatever output was read.
    EXPECT_TRUE(scan.waitForFinished(30000));
    return {scan.exitCode(), QString::fromLocal8Bit(scan.readAllStandardOutput()),
            QString::fromLocal8Bit(scan.readAllStandardError())};
}

} // namespace

// The scan task through the command line, with either scheduler: made,
// listed, moved, removed; it starts the windowed program beside veridon-scan
// with "/Schedule" in the same prefix and folders.
TEST(ScheduleCommand, SetListDeleteTheScanTask)
{
    const QString program = QFileInfo(VERIDON_SCAN_EXE).absolutePath() + QStringLiteral("/veridon");
    // Both scheduler states run the same steps: "running" puts the task in a unit file inside the
    // unit folder, and "offline" puts it in the crontab.
    for (const char* managerState : {"running", "offline"}) {
        SCOPED_TRACE(managerState);
        SchedulerStandIns standIns(managerState);
        Outcome run = schedule(standIns, {"set-scan", "fri", "22:00"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QStringLiteral("Every Friday at 22:00\n"));

        const QString written =
            QByteArray(managerState) == "running"
                ? QString::fromUtf8(
                      readAll(standIns.unitDir() + QStringLiteral("/teliq-veridon.service")))
                : QString::fromLocal8Bit(standIns.crontab());
        // Each part must appear verbatim, including the paths with spaces and the name of the
        // program-folder variable.
        for (const QString& part :
             {program, QStringLiteral("/Schedule"), QStringLiteral("/home/ann/my prefix"),
              QStringLiteral("/data dir"), QStringLiteral("VERIDON_PROGRAM_DIR")})
            EXPECT_TRUE(written.contains(part))
                << part.toStdString() << " in " << written.toStdString();

        // The full day name is accepted, and "6:05" is zero-padded to "06:05" in the reply. This
        // second set replaces the first schedule.
        run = schedule(standIns, {"set-scan", "Sunday", "6:05"});
        EXPECT_EQ(run.out, QStringLiteral("Every Sunday at 06:05\n"));
        run = schedule(standIns, {"list"});
        // The list prints both task names padded to one column; the updater task, which was never
        // set, shows N/A.
        EXPECT_EQ(run.out, QStringLiteral("Teliq Veridon.job          Every Sunday at 06:05\n"
                                          "Teliq Veridon Updater.job  N/A\n"));
        EXPECT_EQ(schedule(standIns, {"delete-scan"}).exitCode, 0);
        // After the delete, the scan task reports N/A again.
        EXPECT_TRUE(schedule(standIns, {"list"})
                        .out.startsWith(QStringLiteral("Teliq Veridon.job          N/A\n")));
    }
}

TEST(ScheduleCommand, BadDayOrTimeExitsTwo)
{
    SchedulerStandIns standIns;
    // The cases are a missing time, an unknown day, hour 24, minute 60, a time without minutes,
    // and an unknown subcommand; each must exit 2 with a single error line.
    for (const QStringList& arguments :
         {QStringList{"set-scan", "friday"}, QStringList{"set-scan", "someday", "22:00"},
          QStringList{"set-scan", "fri", "24:00"}, QStringList{"set-scan", "fri", "22:60"},
          QStringList{"set-scan", "fri", "22"}, QStringList{"remove"}}) {
        const Outcome run = schedule(standIns, arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    }
    // None of the refused commands called systemctl, so no rejected argument reached the
    // scheduler.
    EXPECT_TRUE(standIns.systemctlCalls().isEmpty());
}
