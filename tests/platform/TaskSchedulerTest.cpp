#include "platform/TaskScheduler.h"

#include "platform/posix/CronTaskScheduler.h"
#include "platform/posix/SystemdTaskScheduler.h"
#include "support/SchedulerStandIns.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;

namespace {

// Job names as callers pass them; taskUnitName turns them into the unit names and crontab markers
// checked below.
const QString kScan = QStringLiteral("Teliq Veridon.job");
const QString kUpdate = QStringLiteral("Teliq Veridon Updater.job");

// An absolute program, one argument and one environment pair, which both backends accept; each
// refusal case spoils one part of it.
TaskCommand plainCommand()
{
    return {QStringLiteral("/opt/veridon/veridon"),
            {QStringLiteral("/Schedule")},
            {{QStringLiteral("WINEPREFIX"), QStringLiteral("/home/ann/.wine")}}};
}

enum class Backend
{
    Systemd,
    Cron,
};

std::unique_ptr<TaskScheduler> schedulerFor(Backend backend, const SchedulerStandIns& standIns)
{
    if (backend == Backend::Systemd)
        return std::make_unique<SystemdTaskScheduler>(standIns.unitDir());
    return std::make_unique<CronTaskScheduler>();
}

class BothSchedulers : public ::testing::TestWithParam<Backend>
{
protected:
    SchedulerStandIns m_standIns;
    // Initialised after m_standIns because members initialise in declaration order, so the unit
    // folder already exists when the scheduler is made.
    std::unique_ptr<TaskScheduler> m_scheduler = schedulerFor(GetParam(), m_standIns);
};

// Runs `script` with /bin/sh as cron does; returns what the recording program wrote.
QString runAsCron(const QString& command)
{
    // The result is the program's standard output, so a test script can print what it received; a
    // nonzero exit records a failure together with the shell's stderr.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    EXPECT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(shell.readAllStandardOutput());
}

} // namespace

TEST(TaskUnitName, JobNamesBecomeUnitNames)
{
    // Names are lowercased and a .job suffix is dropped in any case. Runs of other characters
    // become one dash, and dashes and blanks at the edges go. A non-ASCII letter is dropped rather
    // than transliterated, which is why the last name gives "ber-scan".
    const std::pair<const char*, const char*> cases[] = {
        {"Teliq Veridon.job", "teliq-veridon"},
        {"Teliq Veridon Updater.job", "teliq-veridon-updater"},
        {"  A--b.JOB", "a-b"},
        {"Scan 2 (weekly)", "scan-2-weekly"},
        {"\u00dcber Scan.job", "ber-scan"},
    };
    for (const auto& [job, unit] : cases)
        EXPECT_EQ(taskUnitName(QString::fromUtf8(job)), QLatin1String(unit)) << job;
    // A name with nothing left once the punctuation and suffix go, and an empty name, throw rather
    // than give an empty unit name.
    EXPECT_THROW(taskUnitName(QStringLiteral("...job")), TaskSchedulerError);
    EXPECT_THROW(taskUnitName(QString()), TaskSchedulerError);
}

TEST(WeeklyTime, StartsOnTheDatesWeekday)
{
    // 2024-05-17 was a Friday: what NewTaskWeekly makes of (2024, 5, 17, 22, 0).
    const WeeklyTime time = WeeklyTime::on(QDate(2024, 5, 17), 22, 0);
    // WeeklyTime holds day, hour and minute, with days counted 1 for Monday through 7 for Sunday,
    // as the Sunday case below shows.
    EXPECT_EQ(time, (WeeklyTime{5, 22, 0}));
    EXPECT_EQ(weeklyTimeText(time), QStringLiteral("Every Friday at 22:00"));
    // Hours and minutes are padded to two digits.
    EXPECT_EQ(weeklyTimeText({7, 6, 5}), QStringLiteral("Every Sunday at 06:05"));
    EXPECT_EQ(weeklyTimeText({1, 0, 0}), QStringLiteral("Every Monday at 00:00"));
}

TEST_P(BothSchedulers, CreateReadEditDelete)
{
    TaskScheduler& tasks = *m_scheduler;
    // An absent task reads as not existing, as "N/A" in text, and as an empty optional time.
    EXPECT_FALSE(tasks.IsTaskExist(kScan));
    EXPECT_EQ(tasks.GetTaskTime(kScan), QStringLiteral("N/A"));
    EXPECT_FALSE(tasks.taskTime(kScan));

    tasks.NewTaskWeekly(kScan, plainCommand(), {5, 22, 0});
    tasks.NewTaskWeekly(kUpdate, plainCommand(), {2, 3, 30});
    EXPECT_TRUE(tasks.IsTaskExist(kScan));
    EXPECT_EQ(tasks.GetTaskTime(kScan), QStringLiteral("Every Friday at 22:00"));
    EXPECT_EQ(tasks.taskTime(kScan), (WeeklyTime{5, 22, 0}));

    // Editing one task leaves the other as it was.
    tasks.EditTask(kScan, {7, 6, 5});
    EXPECT_EQ(tasks.GetTaskTime(kScan), QStringLiteral("Every Sunday at 06:05"));
    EXPECT_EQ(tasks.GetTaskTime(kUpdate), QStringLiteral("Every Tuesday at 03:30"));

    // A second NewTaskWeekly replaces the task instead of adding one.
    tasks.NewTaskWeekly(kScan, plainCommand(), {3, 12, 0});
    EXPECT_EQ(tasks.GetTaskTime(kScan), QStringLiteral("Every Wednesday at 12:00"));

    tasks.DeleteTask(kScan);
    EXPECT_FALSE(tasks.IsTaskExist(kScan));
    EXPECT_EQ(tasks.GetTaskTime(kScan), QStringLiteral("N/A"));
    // Deleting a missing task does nothing, while editing one throws.
    EXPECT_NO_THROW(tasks.DeleteTask(kScan));
    EXPECT_TRUE(tasks.IsTaskExist(kUpdate));
    EXPECT_THROW(tasks.EditTask(kScan, {1, 1, 1}), TaskSchedulerError);
}

TEST_P(BothSchedulers, RefusesWhatNoSchedulerLineCanCarry)
{
    struct Case
    {
        const char* what;
        std::function<void(TaskCommand&)> spoil;
    };
    // Each case spoils one field so that it cannot be written on a single scheduler line or as a
    // plain variable assignment; the task must be refused and not created.
    const Case cases[] = {
        {"relative program", [](TaskCommand& c) { c.program = QStringLiteral("veridon"); }},
        {"line break in an argument",
         [](TaskCommand& c) { c.arguments << QStringLiteral("a\nb"); }},
        {"carriage return in a value",
         [](TaskCommand& c) { c.environment[0].second = QStringLiteral("/x\r"); }},
        {"environment name with a space",
         [](TaskCommand& c) {
             c.environment.append({QStringLiteral("A B"), QStringLiteral("1")});
         }},
        {"environment name with =",
         [](TaskCommand& c) {
             c.environment.append({QStringLiteral("A=B"), QStringLiteral("1")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskCommand command = plainCommand();
        c.spoil(command);
        EXPECT_THROW(m_scheduler->NewTaskWeekly(kScan, command, {1, 22, 0}), TaskSchedulerError);
        EXPECT_FALSE(m_scheduler->IsTaskExist(kScan));
    }
    // Days outside 1..7, hour 24 and minute 60 are out of range and refused as well.
    for (const WeeklyTime& time :
         {WeeklyTime{0, 1, 1}, WeeklyTime{8, 1, 1}, WeeklyTime{1, 24, 0}, WeeklyTime{1, 0, 60}}) {
        EXPECT_THROW(m_scheduler->NewTaskWeekly(kScan, plainCommand(), time), TaskSchedulerError);
    }
    EXPECT_FALSE(m_scheduler->IsTaskExist(kScan));
    // The refusals leave no crontab and no service file behind.
    EXPECT_FALSE(m_standIns.hasCrontab());
    EXPECT_FALSE(
        QFileInfo::exists(m_standIns.unitDir() + QStringLiteral("/teliq-veridon.service")));
}

INSTANTIATE_TEST_SUITE_P(Backends, BothSchedulers,
                         ::testing::Values(Backend::Systemd, Backend::Cron),
                         [](const auto& backend) {
                             // Gives the generated test names readable suffixes instead of
                             // parameter indices.
                             return backend.param == Backend::Systemd ? "Systemd" : "Cron";
                         });

TEST(SystemdTaskScheduler, UnitsAreWrittenReloadedAndEnabled)
{
    SchedulerStandIns standIns;
    SystemdTaskScheduler tasks(standIns.unitDir());
    tasks.NewTaskWeekly(kScan, plainCommand(), {5, 22, 0});
    EXPECT_TRUE(standIns.isEnabled(QStringLiteral("teliq-veridon.timer")));
    // The reload comes first, so systemd sees the new files before enable --now starts the timer.
    EXPECT_EQ(standIns.systemctlCalls(),
              QStringList({"--user daemon-reload", "--user enable --now teliq-veridon.timer"}));

    const QString timer =
        QString::fromUtf8(readAll(standIns.unitDir() + QStringLiteral("/teliq-veridon.timer")));
    // The calendar names the day in three letters, uses a wildcard date and includes seconds.
    EXPECT_TRUE(timer.contains(QStringLiteral("\nOnCalendar=Fri *-*-* 22:00:00\n")));
    EXPECT_TRUE(timer.contains(QStringLiteral("\nUnit=teliq-veridon.service\n")));
    EXPECT_TRUE(timer.contains(QStringLiteral("\nWantedBy=timers.target\n")));

    // A running timer takes a new calendar when restarted.
    tasks.NewTaskWeekly(kScan, plainCommand(), {4, 21, 0});
    tasks.EditTask(kScan, {1, 7, 45});
    tasks.DeleteTask(kScan);
    // mid(2) skips the two calls from the first create. Replacing the task runs reload, enable and
    // try-restart, so a running timer restarts with the new calendar. The edit runs reload and
    // try-restart, and the delete disables and stops the timer before a final reload.
    EXPECT_EQ(standIns.systemctlCalls().mid(2),
              QStringList({"--user daemon-reload", "--user enable --now teliq-veridon.timer",
                           "--user try-restart teliq-veridon.timer", "--user daemon-reload",
                           "--user try-restart teliq-veridon.timer",
                           "--user disable --now teliq-veridon.timer", "--user daemon-reload"}));
    EXPECT_FALSE(standIns.isEnabled(QStringLiteral("teliq-veridon.timer")));
    EXPECT_FALSE(QFileInfo::exists(standIns.unitDir() + QStringLiteral("/teliq-veridon.timer")));
    EXPECT_FALSE(QFileInfo::exists(standIns.unitDir() + QStringLiteral("/teliq-veridon.service")));
}

// The exact lines, by systemd's quoting rules: "\" and '"' escaped inside
// double quotes, "%" doubled everywhere, "$" doubled where variables expand
// (arguments, not the executable), and an executable path that systemd would
// refuse (quotes, backslash) started through /bin/sh.
TEST(SystemdTaskScheduler, QuotesTheCommandForSystemd)
{
    struct Case
    {
        const char* program;
        const char* argument;
        const char* value;
        const char* execStart;
        const char* environment;
    };
    // The first case needs no escaping. In the second, % is doubled in both lines, but $ is
    // doubled only in the argument. In the third, the quote and backslash in the program path
    // force /bin/sh, which receives the path as $0 and the argument as $@, with $$ leaving a
    // literal $ to the shell.
    const Case cases[] = {
        {"/opt/v/veridon", "/Schedule", "/home/a/.wine",
         R"(ExecStart="/opt/v/veridon" "/Schedule")", R"(Environment="WINEPREFIX=/home/a/.wine")"},
        {"/opt/my apps/v 100%/$HOME/veridon", "50% $x", "/h/a b/%i $USER",
         R"(ExecStart="/opt/my apps/v 100%%/$HOME/veridon" "50%% $$x")",
         R"(Environment="WINEPREFIX=/h/a b/%%i $USER")"},
        {R"(/opt/it's "q"\v/veridon)", R"(a"b\c)", R"(/h/"q"\x)",
         R"(ExecStart=/bin/sh -c "exec \"$$0\" \"$$@\"" "/opt/it's \"q\"\\v/veridon" "a\"b\\c")",
         R"(Environment="WINEPREFIX=/h/\"q\"\\x")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SchedulerStandIns standIns;
        SystemdTaskScheduler tasks(standIns.unitDir());
        tasks.NewTaskWeekly(kScan,
                            {QString::fromUtf8(c.program),
                             {QString::fromUtf8(c.argument)},
                             {{QStringLiteral("WINEPREFIX"), QString::fromUtf8(c.value)}}},
                            {5, 22, 0});
        // Split into lines, so each expected text must match a whole line.
        const QStringList service =
            QString::fromUtf8(
                readAll(standIns.unitDir() + QStringLiteral("/teliq-veridon.service")))
                .split(u'\n');
        EXPECT_TRUE(service.contains(QString::fromUtf8(c.execStart)))
            << service.join(u'\n').toStdString();
        EXPECT_TRUE(service.contains(QString::fromUtf8(c.environment)));
    }
}

// systemd itself reads the units: the timer's calendar, and an executable that
// must exist at the path the service names, for folder names that need quoting.
TEST(SystemdTaskScheduler, SystemdAcceptsTheUnits)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // The test is skipped, not failed, where the tool is absent.
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    for (const char* folder :
         {"plain", "with space", "100% $HOME", "it's", "dq\"x", "back\\slash"}) {
        SCOPED_TRACE(folder);
        SchedulerStandIns standIns;
        const QString programDir =
            standIns.unitDir() + QStringLiteral("/../programs/") + QString::fromUtf8(folder);
        QDir().mkpath(programDir);
        // canonicalFilePath resolves the "..", so the unit names an absolute path; the copy of
        // /bin/true gives verify a real executable at that path.
        const QString program =
            QFileInfo(programDir).canonicalFilePath() + QStringLiteral("/veridon");
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), program));
        SystemdTaskScheduler tasks(standIns.unitDir());
        // The folders travel in the environment as well, odd characters and all.
        tasks.NewTaskWeekly(kScan,
                            {program,
                             {QStringLiteral("/Schedule")},
                             {{QStringLiteral("WINEPREFIX"), programDir},
                              {QStringLiteral("VERIDON_DATA_DIR"), programDir}}},
                            {6, 9, 30});

        QProcess verify;
        verify.start(analyze, {QStringLiteral("verify"),
                               standIns.unitDir() + QStringLiteral("/teliq-veridon.timer"),
                               standIns.unitDir() + QStringLiteral("/teliq-veridon.service")});
        ASSERT_TRUE(verify.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(verify.readAllStandardError());
        EXPECT_EQ(verify.exitCode(), 0) << said.toStdString();
        // A zero exit is not enough: any message naming the units also fails the case.
        EXPECT_FALSE(said.contains(QStringLiteral("teliq-veridon"))) << said.toStdString();
    }
}

TEST(SystemdTaskScheduler, AFailedEnableLeavesNoHalfMadeTask)
{
    SchedulerStandIns standIns;
    standIns.failVerb(QStringLiteral("enable"));
    SystemdTaskScheduler tasks(standIns.unitDir());
    try {
        tasks.NewTaskWeekly(kScan, plainCommand(), {5, 22, 0});
        FAIL() << "no error";
    } catch (const TaskSchedulerError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("refused by the stand-in")))
            << e.what();
    }
    // After the failure the service file is gone and the last systemctl call is a reload, so
    // systemd drops the removed units as well.
    EXPECT_FALSE(tasks.IsTaskExist(kScan));
    EXPECT_FALSE(QFileInfo::exists(standIns.unitDir() + QStringLiteral("/teliq-veridon.service")));
    EXPECT_EQ(standIns.systemctlCalls().last(), QStringLiteral("--user daemon-reload"));
}

TEST(SystemdTaskScheduler, AScheduleChangedByHandIsShownAsWritten)
{
    SchedulerStandIns standIns;
    SystemdTaskScheduler tasks(standIns.unitDir());
    tasks.NewTaskWeekly(kScan, plainCommand(), {5, 22, 0});
    const QString timer = standIns.unitDir() + QStringLiteral("/teliq-veridon.timer");
    QByteArray text = readAll(timer);
    // Spaces around '=' and a calendar that is no single weekly time. The text after '=' is shown
    // as written, and taskTime stays empty because it is no WeeklyTime.
    text.replace("OnCalendar=Fri *-*-* 22:00:00", "OnCalendar = Mon..Fri 08:00");
    QFile file(timer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    EXPECT_TRUE(tasks.IsTaskExist(kScan));
    EXPECT_EQ(tasks.GetTaskTime(kScan), QStringLiteral("Mon..Fri 08:00"));
    EXPECT_FALSE(tasks.taskTime(kScan));
}

// Everything of the user's table but our own line comes back byte for byte:
// comments, variables, spacing, a CR LF line, a look-alike of our marker.
TEST(CronTaskScheduler, KeepsTheUsersLinesByteForByte)
{
    SchedulerStandIns standIns;
    // The table holds a trailing-space line, a CR LF line, a line whose command merely contains
    // the marker text, a line that carries the updater's marker comment, and no final line feed.
    const QByteArray users = "# my jobs\n"
                             "MAILTO=ann@example.org\n"
                             "\n"
                             "*/5 * * * *   /usr/bin/backup  --quiet   \n"
                             "0 1 * * * echo dos\r\n"
                             "@reboot /home/ann/veridon-task:teliq-veridon.sh\n"
                             "0 2 * * 1 true # veridon-task:teliq-veridon-updater\n"
                             "0 3 * * * date +%Y"; // no final line feed
    standIns.setCrontab(users);
    CronTaskScheduler tasks;
    tasks.NewTaskWeekly(kScan, plainCommand(), {5, 22, 0});
    QByteArray table = standIns.crontab();
    // A line feed is added after the user's last line before ours is appended, and the user's
    // bytes stay in place.
    ASSERT_TRUE(table.startsWith(users + '\n'));
    const QByteArray ours = table.mid(users.size() + 1);
    // The five cron fields come first, then the variable assignment and the program and argument,
    // each in single quotes, then the marker comment that names the unit.
    EXPECT_TRUE(ours.startsWith("0 22 * * 5 WINEPREFIX='/home/ann/.wine' '/opt/veridon/veridon' "
                                "'/Schedule' # veridon-task:teliq-veridon\n"))
        << ours.toStdString();

    // The updater look-alike above is a task of ours too: it is read, not ours to keep.
    EXPECT_EQ(tasks.GetTaskTime(kUpdate), QStringLiteral("Every Monday at 02:00"));

    // The edit rewrites only our line, in place at the end; Sunday becomes cron weekday 0.
    tasks.EditTask(kScan, {7, 6, 5});
    table = standIns.crontab();
    EXPECT_EQ(table.toStdString(),
              (users + "\n5 6 * * 0 WINEPREFIX='/home/ann/.wine' '/opt/veridon/veridon' "
                       "'/Schedule' # veridon-task:teliq-veridon\n")
                  .toStdString());
    tasks.DeleteTask(kScan);
    EXPECT_EQ(standIns.crontab().toStdString(), (users + '\n').toStdString());
    // Create, edit and delete each write the whole table once through "crontab -", which reads it
    // from standard input.
    EXPECT_EQ(standIns.crontabCalls().count(QStringLiteral("-")), 3);
}

// The line as cron runs it (/bin/sh -c, after turning "%" into line breaks)
// starts the program with its argument and environment exactly, whatever the
// paths hold.
TEST(CronTaskScheduler, TheShellStartsExactlyTheCommand)
{
    SchedulerStandIns standIns;
    // Names with blanks, quotes, %, $, backslash, command substitutions and a ;/# pair. Each name
    // becomes a folder in the program's path, an argument and part of the WINEPREFIX value.
    const QStringList hostile = {QStringLiteral("with space"),    QStringLiteral("it's"),
                                 QStringLiteral("dq\"x"),         QStringLiteral("100% $HOME"),
                                 QStringLiteral("back\\slash"),   QStringLiteral("$(touch pwned)"),
                                 QStringLiteral("`touch pwned`"), QStringLiteral("semi;colon # x")};
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        const QString dir = standIns.binDir() + QStringLiteral("/../programs/") + name;
        QDir().mkpath(dir);
        const QString program = QFileInfo(dir).canonicalFilePath() + QStringLiteral("/veridon");
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script prints its own path, its arguments and both variables, each followed by '|',
        // so the comparison below sees exactly what arrived.
        script.write(
            "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" \"$WINEPREFIX\" \"$VERIDON_DATA_DIR\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        CronTaskScheduler tasks;
        tasks.NewTaskWeekly(kScan,
                            {program,
                             {QStringLiteral("/Schedule"), name},
                             {{QStringLiteral("WINEPREFIX"), dir},
                              {QStringLiteral("VERIDON_DATA_DIR"), QStringLiteral("%d%")}}},
                            {5, 22, 0});
        const QByteArray table = standIns.crontab();
        // Cron turns % into line breaks, so the table may hold none at all, while the literal
        // "%d%" value must still arrive.
        EXPECT_FALSE(table.contains('%')) << "cron would cut the command at a %";
        // Captures the command after our five fields. runAsCron does not do cron's % handling,
        // which is why the absence of % is checked separately above.
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral("(?m)^0 22 \\* \\* 5 (.*)$"))
                .match(QString::fromLocal8Bit(table));
        ASSERT_TRUE(line.hasMatch());
        EXPECT_EQ(runAsCron(line.captured(1)), QStringList({program, QStringLiteral("/Schedule"),
                                                            name, dir, QStringLiteral("%d%")})
                                                       .join(u'|') +
                                                   u'|');
        // This file would exist in the working directory only if a substitution in one of the
        // names had run.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    }
}

TEST(CronTaskScheduler, AnUnreadableTableIsNeverOverwritten)
{
    SchedulerStandIns standIns;
    standIns.setCrontab("0 1 * * * keep me\n");
    // Reading the table with crontab -l fails, so both calls must throw rather than treat the
    // table as empty and write over the user's line.
    standIns.failVerb(QStringLiteral("-l"));
    CronTaskScheduler tasks;
    EXPECT_THROW(tasks.NewTaskWeekly(kScan, plainCommand(), {5, 22, 0}), TaskSchedulerError);
    EXPECT_THROW(tasks.DeleteTask(kScan), TaskSchedulerError);
    EXPECT_EQ(standIns.crontab(), QByteArray("0 1 * * * keep me\n"));
    EXPECT_FALSE(standIns.crontabCalls().contains(QStringLiteral("-")));
}

TEST(CronTaskScheduler, ReadsDaysAsCronWritesThem)
{
    // Weekdays 0 and 7 both mean Sunday, and day names are read in any letter case. A range, a day
    // of month or an @ shortcut is no single weekly time and is shown as written.
    const std::pair<const char*, const char*> cases[] = {
        {"0 22 * * 0", "Every Sunday at 22:00"},
        {"0 22 * * 7", "Every Sunday at 22:00"},
        {"5 9 * * fri", "Every Friday at 09:05"},
        {"5 9 * * Mon", "Every Monday at 09:05"},
        {"30 7 * * 1-5", "30 7 * * 1-5"},
        {"0 22 1 * 5", "0 22 1 * 5"},
        {"@weekly", "@weekly"},
    };
    for (const auto& [fields, text] : cases) {
        SCOPED_TRACE(fields);
        SchedulerStandIns standIns;
        // Only the marker comment makes the line a task of ours; the command is a minimal quoted
        // path.
        standIns.setCrontab(QByteArray(fields) + " '/opt/v' # veridon-task:teliq-veridon\n");
        CronTaskScheduler tasks;
        EXPECT_TRUE(tasks.IsTaskExist(kScan));
        EXPECT_EQ(tasks.GetTaskTime(kScan), QString::fromUtf8(text));
    }
}

// The user's systemd instance when it runs, else the crontab, else nothing.
TEST(TaskScheduler, PicksTheSchedulerThatRuns)
{
    const std::pair<const char*, bool> states[] = {
        {"running", true}, {"degraded", true}, {"starting", true}, {"offline", false}};
    for (const auto& [state, systemd] : states) {
        SCOPED_TRACE(state);
        SchedulerStandIns standIns(state);
        createTaskScheduler()->NewTaskWeekly(kScan, plainCommand(), {5, 22, 0});
        EXPECT_EQ(QFileInfo::exists(standIns.unitDir() + QStringLiteral("/teliq-veridon.timer")),
                  systemd);
        // Exactly one backend receives the task.
        EXPECT_EQ(standIns.hasCrontab(), !systemd);
    }
    SchedulerStandIns standIns("offline");
    QFile::remove(standIns.binDir() + QStringLiteral("/crontab"));
    // With systemd offline and no crontab program, createTaskScheduler throws.
    EXPECT_THROW(createTaskScheduler(), TaskSchedulerError);
}
