// veridon-scan end to end: the demo environment, its formats and exit codes,
// removal with quarantine, the ignore list and broken definitions.
#include "support/DemoPrefixBuilder.h"
#include "support/QtPrinting.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using veridon::test::DemoPrefixBuilder;
using veridon::test::TempDir;

namespace {

// Filled by finish, whose brace list follows this field order.
struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString readText(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty string, which callers cannot tell apart from
    // an empty file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The demo environment in a temporary folder, with its own program and data
// folders, and the planted program running.
class DemoScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // prefix and data are only names inside the temporary folder. The builder creates the
        // prefix, and the scanner is left to create the data folder, so tests that seed it call
        // mkpath first.
        prefix = dir.file(QStringLiteral("prefix"));
        program = dir.mkdir(QStringLiteral("program"));
        data = dir.file(QStringLiteral("data"));
        // The description file is read as text and handed to the builder, which plants the demo
        // objects and their look-alikes under prefix.
        DemoPrefixBuilder(prefix).build(readText(QStringLiteral(VERIDON_DEMO_DESCRIPTION)));
        // Core.def is copied straight from the build; Addition.def goes through installAddition so
        // that tests can swap it later.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VERIDON_BUILT_PROGRAM_DIR "/Core.def"),
                                program + QStringLiteral("/Core.def")));
        installAddition(QStringLiteral(VERIDON_BUILT_PROGRAM_DIR "/Addition.def"));
        // The planted program runs during every scan so that a removal has a process to end;
        // TearDown kills it if it is still alive.
        startWaiter();
    }

    void TearDown() override { stopWaiter(); }

    void installAddition(const QString& source)
    {
        // QFile::copy does not overwrite an existing file, so the old definitions are removed
        // first; a failed copy aborts the calling test function.
        QFile::remove(program + QStringLiteral("/Addition.def"));
        ASSERT_TRUE(QFile::copy(source, program + QStringLiteral("/Addition.def")));
    }

    void startWaiter()
    {
        // The host path of C:\demo\demoproc.exe, compared below with the target of the process's
        // /proc exe link.
        const QByteArray image =
            QFile::encodeName(prefix + QStringLiteral("/drive_c/demo/demoproc.exe"));
        // A program of the demo prefix, as the demo script starts it.
        QByteArray environment = "WINEPREFIX=" + QFile::encodeName(prefix);
        // execle replaces the whole environment, so the child sees only WINEPREFIX.
        char* const envp[] = {environment.data(), nullptr};
        waiter = ::fork();
        // Runs in the child. _exit(127) is reached only if exec fails, and it skips the test
        // binary's exit handlers and the flushing of inherited buffers.
        if (waiter == 0) {
            ::execle(image.constData(), "demoproc.exe", nullptr, envp);
            ::_exit(127);
        }
        // Waits up to 200 times 10 ms, that is 2 s, until /proc/<pid>/exe points at the image;
        // before the exec it still names the test binary. On timeout it returns silently and later
        // checks fail.
        for (int i = 0; i < 200; ++i) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(waiter)).symLinkTarget() ==
                QString::fromLocal8Bit(image))
                return;
            ::usleep(10000);
        }
    }

    // True when the waiter has ended (reaped here).
    bool waiterEnded()
    {
        // Zero means already reaped or stopped, and a negative value means a failed fork; both
        // count as ended.
        if (waiter <= 0)
            return true;
        for (int i = 0; i < 200; ++i) {
            // Polls for 2 s without blocking. A matching waitpid reaps the child, and clearing
            // waiter keeps stopWaiter from signalling a pid that could be reused.
            if (::waitpid(waiter, nullptr, WNOHANG) == waiter) {
                waiter = 0;
                return true;
            }
            ::usleep(10000);
        }
        // The process is still running after 2 s.
        return false;
    }

    void stopWaiter()
    {
        // SIGKILL cannot be caught, so the blocking waitpid that follows returns, and reaping the
        // child leaves no zombie.
        if (waiter > 0) {
            ::kill(waiter, SIGKILL);
            ::waitpid(waiter, nullptr, 0);
            waiter = 0;
        }
    }

    // `asUser`: without root's power to read what its permissions forbid.
    Result scan(QStringList arguments, bool asUser = false)
    {
        // Only root needs the wrapper. setpriv drops the two capabilities that bypass permission
        // bits from the bounding set, so the scanner it execs finds a locked folder unreadable. A
        // non-root user lacks them already and runs unwrapped.
        const QString wrapper =
            asUser && ::geteuid() == 0
                ? QStringLiteral(
                      "exec setpriv --bounding-set=-dac_override,-dac_read_search \"$@\"")
                : QString();
        // The process that start returns is waited on and read within this same full expression.
        return finish(*start(arguments, {}, wrapper));
    }

    // Starts a scan of `prefixDir` (the test's prefix by default), optionally
    // through a wrapper command that ends by running the scanner ("$@").
    std::unique_ptr<QProcess> start(QStringList arguments, const QString& prefixDir = {},
                                    const QString& wrapper = {}, const QString& programDir = {})
    {
        // The three folder options always come first. An empty prefixDir or programDir means the
        // fixture's own folder, while data is always the fixture's.
        arguments =
            QStringList{
                QStringLiteral("--prefix"),      prefixDir.isEmpty() ? prefix : prefixDir,
                QStringLiteral("--program-dir"), programDir.isEmpty() ? program : programDir,
                QStringLiteral("--data-dir"),    data} +
            arguments;
        auto process = std::make_unique<QProcess>();
        // With a wrapper, sh -c gets the script, then sh as $0, then the scanner path and its
        // arguments as $@, so the script must end by running "$@".
        if (wrapper.isEmpty())
            process->start(QStringLiteral(VERIDON_SCAN_EXE), arguments);
        else
            process->start(QStringLiteral("sh"),
                           QStringList{QStringLiteral("-c"), wrapper, QStringLiteral("sh"),
                                       QStringLiteral(VERIDON_SCAN_EXE)} +
                               arguments);
        // The process is returned still running, so a caller can start two before waiting on
        // either.
        return process;
    }

    static Result finish(QProcess& process)
    {
        // Allows 120 s per run; a timeout is recorded as a failure, and whatever output was read
        // is still returned.
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The tsv rows of a removal: object -> caption.
    static QMap<QString, QString> captionsOf(const QString& tsv)
    {
        QMap<QString, QString> captions;
        // Skips empty lines. value() gives an empty string for a missing field, and a later row
        // for the same object replaces an earlier one.
        for (const QString& line : tsv.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Field 2 is the object and field 6 the caption; tsv rows have the caption only with
            // --remove.
            captions.insert(f.value(2), f.value(6));
        }
        return captions;
    }

    // Every file of a folder tree with a digest of its content.
    static QStringList contentOf(const QString& folder)
    {
        QStringList files;
        // Includes hidden and system files; folders are not listed themselves, only the files
        // inside them.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file that cannot be opened is digested as empty bytes instead of failing.
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            // Each entry is the path relative to folder, starting with /, plus the hex MD5 of its
            // content, so any changed, added or removed file changes the list.
            files.append(path.mid(folder.size()) + QLatin1Char(' ') +
                         QString::fromLatin1(
                             QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        }
        // Sorting makes the comparison independent of the iterator's order.
        files.sort();
        return files;
    }

    // The host file of a C: object of the scan.
    QString hostOf(const QString& object) const
    {
        // Drops the first three characters, the drive and its backslash: C:\windows\demodrop32.dll
        // becomes windows/demodrop32.dll, which host() then places under the prefix's drive_c.
        // Only C: objects map correctly.
        QString rest = object.mid(3);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return host(rest);
    }

    // "id type object" of every tsv line.
    static QStringList rowsOf(const QString& tsv)
    {
        QStringList rows;
        for (const QString& line : tsv.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Joins field 4 (id), field 1 (type) and field 2 (object), for example 2-3 File
            // C:\windows\demodrop32.dll.
            rows.append(f.value(4) + QLatin1Char(' ') + f.value(1) + QLatin1Char(' ') + f.value(2));
        }
        // Rows are sorted as strings, so 10-2 comes before 8-2.
        rows.sort();
        return rows;
    }

    // Named through the demo prefix's drive letters, the waiter's own prefix.
    static QString processObject() { return QStringLiteral("C:\\demo\\demoproc.exe"); }

    // One row per planted object (a detected folder brings its content, a
    // helper object its keys and file); none of the look-alikes.
    QStringList expectedRows(bool withUpdate) const
    {
        // Adjacent string literals join, so a key split across source lines is a single path.
        QStringList rows{
            QStringLiteral("1-2 Registry Key "
                           "HKEY_CLASSES_ROOT\\CLSID\\{D3E0A1B2-0001-4C5D-9E8F-DE0000000001}"),
            QStringLiteral("1-2 Registry Key "
                           "HKEY_LOCAL_"
                           "MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browse"
                           "r Helper Objects\\{D3E0A1B2-0001-4C5D-9E8F-DE0000000001}"),
            QStringLiteral("1-2 File C:\\Program Files\\DemoBar\\demobar.dll"),
            QStringLiteral("2-3 File C:\\windows\\demodrop32.dll"),
            QStringLiteral("3-2 Folder C:\\Program Files\\DemoAdsSuite"),
            QStringLiteral("3-2 File C:\\Program Files\\DemoAdsSuite\\ads.cfg"),
            QStringLiteral("3-2 File C:\\Program Files\\DemoAdsSuite\\readme.txt"),
            QStringLiteral("3-2 Folder C:\\Program Files\\DemoAdsSuite\\cache"),
            QStringLiteral("3-2 File C:\\Program Files\\DemoAdsSuite\\cache\\offers.dat"),
            QStringLiteral("4-3 File C:\\users\\demo\\AppData\\Roaming\\demotrace.exe"),
            QStringLiteral("4-4 Registry Key HKEY_CURRENT_USER\\Software\\DemoTrace"),
            QStringLiteral("5-2 Registry Key HKEY_CURRENT_USER\\Software\\DemoGuidAds"),
            QStringLiteral("6-5 Registry Data HKEY_CURRENT_USER\\Software\\Microsoft\\Internet "
                           "Explorer\\Main Value=Start Page"),
            QStringLiteral("7-9 Cookies "
                           "C:\\users\\demo\\AppData\\Local\\Microsoft\\Windows\\INetCookies\\demo@"
                           "demo-tracker.example[1].txt"),
            QStringLiteral("8-2 File C:\\Program Files\\DemoTools\\bin\\demover.exe"),
            QStringLiteral("9-2 File ") + processObject(),
            QStringLiteral("10-2 File C:\\Program Files\\DemoTools\\demohash.exe"),
            QStringLiteral("11-2 File C:\\Program Files\\DemoTools\\demobytes.exe"),
            QStringLiteral("12-1 File C:\\Program Files\\DemoTools\\demobytes2.exe"),
        };
        // Check 13 is only found with the updated Addition.def.
        if (withUpdate)
            rows.append(QStringLiteral("13-1 File C:\\Program Files\\DemoTools\\demoupdate.exe"));
        // Sorted the same way as rowsOf, so the two lists compare directly.
        rows.sort();
        return rows;
    }

    QString host(const QString& relative) const
    {
        return prefix + QStringLiteral("/drive_c/") + relative;
    }

    // The rows of `quarantine list`, heading left out.
    QStringList scanQuarantineList()
    {
        // The run uses the fixture's folders, so it lists the quarantine of program.
        QStringList lines = scan({QStringLiteral("quarantine"), QStringLiteral("list")})
                                .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Empty output has no heading to drop.
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }

    TempDir dir;
    QString prefix, program, data;
    // Pid of the planted program; 0 when none runs or it has been reaped.
    pid_t waiter = 0;
};

} // namespace

TEST_F(DemoScan, FindsEveryPlantedObjectOncePerCheckAndNoLookAlike)
{
    // The scan before the update: the file only the update knows is clean
    // and enters the scan cache.
    installAddition(QStringLiteral(VERIDON_DEMO_DIR "/Addition-before.def"));
    // Exit status 1 means detections were found and nothing was removed.
    const Result before = scan({QStringLiteral("--format"), QStringLiteral("tsv")});
    EXPECT_EQ(before.exitCode, 1) << before.err.toStdString();
    EXPECT_EQ(rowsOf(before.out), expectedRows(false));

    // After the update only its own checks run on that cached file: check 13.
    installAddition(QStringLiteral(VERIDON_BUILT_PROGRAM_DIR "/Addition.def"));
    const Result after = scan({QStringLiteral("--format"), QStringLiteral("tsv")});
    EXPECT_EQ(after.exitCode, 1) << after.err.toStdString();
    EXPECT_EQ(rowsOf(after.out), expectedRows(true));
    EXPECT_TRUE(after.err.isEmpty()) << after.err.toStdString(); // no progress line off a terminal
    // Without --remove, each row has six fields. Field 5 is 1 for cookie rows and 2 for every
    // other type.
    for (const QString& line : after.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 6) << line.toStdString();
        EXPECT_EQ(fields[5], fields[1] == QLatin1String("Cookies") ? QStringLiteral("1")
                                                                   : QStringLiteral("2"));
    }
}

TEST_F(DemoScan, JsonAndTextCarryTheSameRows)
{
    const Result tsv = scan({QStringLiteral("--format"), QStringLiteral("tsv")});
    const Result json = scan({QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(json.exitCode, 1) << json.err.toStdString();
    // The JSON output is an array of objects with id, type and object fields. Rebuilt into
    // rowsOf's form and sorted, it must equal the tsv rows.
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QStringList rows;
    for (const QJsonValue& value : array) {
        const QJsonObject o = value.toObject();
        rows.append(o[QStringLiteral("id")].toString() + QLatin1Char(' ') +
                    o[QStringLiteral("type")].toString() + QLatin1Char(' ') +
                    o[QStringLiteral("object")].toString());
    }
    rows.sort();
    EXPECT_EQ(rows, rowsOf(tsv.out));

    // The default text format states the total count and names objects in their Windows form.
    const Result text = scan({});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.out.contains(QStringLiteral("%1 threats detected").arg(rows.size())))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("C:\\windows\\demodrop32.dll")));
}

TEST_F(DemoScan, IgnoredDetectionsAreDroppedUnlessAskedNotTo)
{
    QDir().mkpath(data);
    QFile ignore(data + QStringLiteral("/Ignore.ini"));
    ASSERT_TRUE(ignore.open(QIODevice::WriteOnly));
    // The ignore entry differs in case from the detected path, so matching ignores case; the
    // malformed second line is expected to be dropped.
    ignore.write("File;c:\\WINDOWS\\demodrop32.dll\r\nbroken line\r\n");
    ignore.close();
    const Result dropped = scan({QStringLiteral("--format"), QStringLiteral("tsv")});
    EXPECT_FALSE(dropped.out.contains(QStringLiteral("demodrop32.dll")));
    EXPECT_TRUE(dropped.out.contains(QStringLiteral("demobytes.exe")));
    // The list was cleaned at load.
    EXPECT_EQ(readText(data + QStringLiteral("/Ignore.ini")),
              QStringLiteral("File;c:\\WINDOWS\\demodrop32.dll\r\n"));

    // --no-ignore keeps the ignored detection in the results.
    const Result kept =
        scan({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--no-ignore")});
    EXPECT_TRUE(kept.out.contains(QStringLiteral("C:\\windows\\demodrop32.dll")));
}

TEST_F(DemoScan, RemoveQuarantinesEndsTheProgramAndLeavesNothing)
{
    const Result removed =
        scan({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--remove")});
    EXPECT_EQ(removed.exitCode, 0) << removed.out.toStdString() << removed.err.toStdString();
    const QStringList lines = removed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 7) << line.toStdString();
        // Files are quarantined and every other type is removed outright. The caption ends with
        // the row's first field, the threat name.
        const QString expected = (f[1] == QLatin1String("File") ? QStringLiteral("Quarantined - ")
                                                                : QStringLiteral("Removed - ")) +
                                 f[0];
        EXPECT_EQ(f[6], expected) << line.toStdString();
    }

    // The removal ended the planted program, and waiterEnded reaps it.
    EXPECT_TRUE(waiterEnded());
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("demo/demoproc.exe"))));
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("windows/demodrop32.dll"))));
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("Program Files/DemoAdsSuite"))));
    EXPECT_FALSE(
        QFileInfo::exists(host(QStringLiteral("users/demo/AppData/Local/Microsoft/Windows/"
                                              "INetCookies/demo@demo-tracker.example[1].txt"))));
    // Look-alikes stay.
    EXPECT_TRUE(QFileInfo::exists(host(QStringLiteral("windows/system32/demodrop32.dll"))));
    EXPECT_TRUE(QFileInfo::exists(host(QStringLiteral("Program Files/AdsDemoSuite/ads.cfg"))));
    EXPECT_TRUE(QFileInfo::exists(host(QStringLiteral(
        "users/demo/AppData/Local/Microsoft/Windows/INetCookies/demo@news.example[1].txt"))));
    const QString userReg = readText(prefix + QStringLiteral("/user.reg"));
    // Wine's registry files double every backslash in a key name, hence four in the source for one
    // in the file. DemoTraceless shares the removed key's prefix and must stay.
    EXPECT_FALSE(userReg.contains(QStringLiteral("[Software\\\\DemoTrace]")));
    EXPECT_TRUE(userReg.contains(QStringLiteral("[Software\\\\DemoTraceless]")));
    // The start page value is reset to about:blank instead of being deleted.
    EXPECT_TRUE(userReg.contains(QStringLiteral("\"Start Page\"=\"about:blank\"")));

    // Every removed file has its quarantine copy, and the scan log lists every row.
    const QStringList objects =
        QDir(program + QStringLiteral("/Quarantine Zone")).entryList(QDir::Files);
    // info.db is the quarantine index.
    EXPECT_TRUE(objects.contains(QStringLiteral("info.db")));
    EXPECT_GE(objects.size(), 1 + 10); // the index and one archive per quarantined file
    const QStringList logs = QDir(program + QStringLiteral("/log/Scan")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    // Log names are the date and a time whose parts may have one or two digits, such as 2-3-4;
    // there is exactly one log for this removal run.
    EXPECT_TRUE(logs[0].contains(QRegularExpression(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{1,2}-\\d{1,2}-\\d{1,2}\\.log$"))));
    const QString log = readText(program + QStringLiteral("/log/Scan/") + logs[0]);
    // The log holds eight fixed CRLF lines plus one per tsv row.
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 8 + lines.size());

    // A second scan finds nothing left: status 0 and no output.
    const Result again = scan({QStringLiteral("--format"), QStringLiteral("tsv")});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_TRUE(again.out.isEmpty());
}

// The statistics the status page shows, as config.ini keeps them.
static QMap<QString, QString> statistics(const QString& dataDir)
{
    QMap<QString, QString> values;
    // Only keys between [Statistics] and the next section header are kept, and a repeated key
    // keeps its last value.
    bool inStatistics = false;
    for (const QString& line :
         readText(dataDir + QStringLiteral("/config.ini")).split(QStringLiteral("\r\n"))) {
        // config.ini uses CRLF line ends. section(u'=', 1) keeps everything after the first =, so
        // a value may itself contain =.
        if (line.startsWith(u'['))
            inStatistics = line == QLatin1String("[Statistics]");
        else if (inStatistics && line.contains(u'='))
            values.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return values;
}

TEST_F(DemoScan, EveryScanCountsInTheStatisticsAndAFirstRunLeavesACompleteConfig)
{
    // LastScan has one-second resolution, so the lower bound moves back a second to allow for a
    // stored time that drops the fraction.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Result first = scan({QStringLiteral("--format"), QStringLiteral("tsv")});
    ASSERT_EQ(first.exitCode, 1) << first.err.toStdString();
    // One tsv line per detection, each ending in a newline.
    const qsizetype found = first.out.count(u'\n');
    ASSERT_GT(found, 0);

    const QString config = readText(data + QStringLiteral("/config.ini"));
    // Each key must start a line after the first one, as \r\nKey=, so a first run writes a
    // complete configuration and not just the statistics.
    for (const char* key : {"signissafe",
                            "showsafe",
                            "SystemProtectOn",
                            "FileProtectOn",
                            "LastScan",
                            "LastInjectsFound",
                            "TotalScans",
                            "TotalInjectsFound",
                            "ObjectsQuarantined",
                            "MinimizeToTray",
                            "AutoRun",
                            "ContextORVEL",
                            "ContextPowerDelete",
                            "showballoon",
                            "ProtectLevel",
                            "DOGEnable",
                            "Transparency",
                            "Language",
                            "AutoScan",
                            "AutoScanMethod",
                            "AutoPath",
                            "ScanAllFiles",
                            "QuarantineRemove",
                            "ScanPriority",
                            "ScanMaxFilesize",
                            "UpdateMode",
                            "ShowBalloon",
                            "EnableProxy",
                            "Host",
                            "port",
                            "UserName",
                            "PW"})
        EXPECT_TRUE(config.contains(QStringLiteral("\r\n%1=").arg(QLatin1String(key)))) << key;

    QMap<QString, QString> values = statistics(data);
    EXPECT_EQ(values.value("TotalScans"), "1");
    EXPECT_EQ(values.value("LastInjectsFound"), QString::number(found));
    EXPECT_EQ(values.value("TotalInjectsFound"), QString::number(found));
    // LastScan is stored as month/day/year with a 24-hour time.
    const QDateTime lastScan =
        QDateTime::fromString(values.value("LastScan"), QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    EXPECT_GE(lastScan, before) << values.value("LastScan").toStdString();
    EXPECT_LE(lastScan, QDateTime::currentDateTime());

    // A custom scan with fewer findings: the last count is its own, the total grows.
    const Result custom = scan({QStringLiteral("--format"), QStringLiteral("tsv"),
                                host(QStringLiteral("Program Files/DemoTools"))});
    // A scan of one folder's host path finds fewer objects. LastInjectsFound takes its count,
    // while TotalInjectsFound adds it to the first run's.
    const qsizetype customFound = custom.out.count(u'\n');
    values = statistics(data);
    EXPECT_EQ(values.value("TotalScans"), "2");
    EXPECT_EQ(values.value("LastInjectsFound"), QString::number(customFound));
    EXPECT_EQ(values.value("TotalInjectsFound"), QString::number(found + customFound));

    // The status page shows them.
    const Result status =
        scan({QStringLiteral("status"), QStringLiteral("--format"), QStringLiteral("json")});
    // status reports the same statistics: lastDetections is the last run's count and lastScan the
    // stored string.
    const QJsonObject o = QJsonDocument::fromJson(status.out.toUtf8()).object();
    EXPECT_EQ(o[QStringLiteral("lastDetections")].toString(), QString::number(customFound));
    EXPECT_EQ(o[QStringLiteral("lastScan")].toString(), values.value("LastScan"));
}

TEST_F(DemoScan, TwoScansAtOnceBothCount)
{
    // Both scanners share the same folders and run at the same time, so neither run's statistics
    // update may be lost.
    QProcess a, b;
    const QStringList arguments{QStringLiteral("--prefix"),      prefix,
                                QStringLiteral("--program-dir"), program,
                                QStringLiteral("--data-dir"),    data,
                                QStringLiteral("--format"),      QStringLiteral("tsv")};
    a.start(QStringLiteral(VERIDON_SCAN_EXE), arguments);
    b.start(QStringLiteral(VERIDON_SCAN_EXE), arguments);
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 1) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 1) << b.readAllStandardError().toStdString();
    // The two runs' row counts must add up to TotalInjectsFound, with TotalScans at 2.
    const qsizetype found =
        a.readAllStandardOutput().count('\n') + b.readAllStandardOutput().count('\n');
    const QMap<QString, QString> values = statistics(data);
    EXPECT_EQ(values.value("TotalScans"), "2");
    EXPECT_EQ(values.value("TotalInjectsFound"), QString::number(found));
}

TEST_F(DemoScan, ConfigIniGivesTheDefaultsAndOptionsOverrideThemForOneRun)
{
    QDir().mkpath(data);
    QFile config(data + QStringLiteral("/config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // QuarantineRemove=0 turns quarantine off by default. ScanAllFiles=1 is there to check that
    // the value survives the runs.
    config.write("[Scan]\r\nQuarantineRemove=0\r\nScanAllFiles=1\r\n");
    config.close();

    // Removal without a quarantine copy, as config.ini says.
    const Result one = scan({QStringLiteral("--format"), QStringLiteral("tsv"),
                             QStringLiteral("--remove"), QStringLiteral("--one"),
                             QStringLiteral("C:\\Program Files\\DemoTools\\demohash.exe")});
    // --one takes a Windows path directly; with quarantine off, the file is removed without a
    // copy.
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.contains(QStringLiteral("\tRemoved - "))) << one.out.toStdString();
    // Only the index and its lock file exist, so the quarantine was opened but received no object.
    EXPECT_EQ(QDir(program + QStringLiteral("/Quarantine Zone")).entryList(QDir::Files),
              (QStringList{QStringLiteral("info.db"), QStringLiteral("info.db.lock")}));
    EXPECT_EQ(statistics(data).value("ObjectsQuarantined"), "0");

    // --quarantine overrides it for this run only; the removal counts the quarantine.
    const Result other =
        scan({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--remove"),
              QStringLiteral("--quarantine"), QStringLiteral("--one"),
              QStringLiteral("C:\\Program Files\\DemoTools\\demobytes.exe")});
    EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
    EXPECT_TRUE(other.out.contains(QStringLiteral("\tQuarantined - "))) << other.out.toStdString();
    // The index, its lock file and one object.
    EXPECT_EQ(QDir(program + QStringLiteral("/Quarantine Zone")).entryList(QDir::Files).size(), 3);
    // ObjectsQuarantined counts only the run that used the quarantine.
    EXPECT_EQ(statistics(data).value("ObjectsQuarantined"), "1");
    const QString after = readText(data + QStringLiteral("/config.ini"));
    // The option applies to one run only: config.ini keeps both original values.
    EXPECT_TRUE(after.contains(QStringLiteral("\r\nQuarantineRemove=0\r\n")));
    EXPECT_TRUE(after.contains(QStringLiteral("\r\nScanAllFiles=1\r\n")));
}

TEST_F(DemoScan, ADetectedFolderThatIsALinkIsRemovedAsALink)
{
    // The adware folder lives elsewhere, next to a file of the user's, and is
    // linked into Program Files.
    const QString elsewhere = dir.file(QStringLiteral("elsewhere/ads"));
    QDir().mkpath(dir.file(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QDir().rename(host(QStringLiteral("Program Files/DemoAdsSuite")), elsewhere));
    QFile precious(elsewhere + QStringLiteral("/precious.txt"));
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep");
    precious.close();
    ASSERT_TRUE(QFile::link(elsewhere, host(QStringLiteral("Program Files/DemoAdsSuite"))));
    const QStringList before = contentOf(elsewhere);
    // Records the real tree before the removal, so any change behind the link shows up.
    ASSERT_EQ(before.size(), 5);

    const Result removed =
        scan({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--remove")});
    // Status 0 or 1. Status 1 is allowed when a row reached through the link reports Not removed,
    // which the loop below ties to exit code 1.
    EXPECT_LE(removed.exitCode, 1) << removed.err.toStdString();
    EXPECT_EQ(contentOf(elsewhere), before);
    // The link itself is gone; it was not replaced by a real folder.
    EXPECT_FALSE(QFileInfo(host(QStringLiteral("Program Files/DemoAdsSuite"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("Program Files/DemoAdsSuite"))));
    // Nothing behind the link is copied into the quarantine; a row whose file
    // was reached through the link says it was not removed.
    const QMap<QString, QString> captions = captionsOf(removed.out);
    for (auto it = captions.begin(); it != captions.end(); ++it) {
        if (!it.key().startsWith(QStringLiteral("C:\\Program Files\\DemoAdsSuite\\")))
            continue;
        EXPECT_FALSE(it.value().startsWith(QStringLiteral("Quarantined")))
            << it.key().toStdString();
        if (it.value().startsWith(QStringLiteral("Not removed: "))) {
            EXPECT_EQ(removed.exitCode, 1);
        }
    }
    // The folder row names the link, which is removed and not quarantined.
    EXPECT_EQ(captions.value(QStringLiteral("C:\\Program Files\\DemoAdsSuite")),
              QStringLiteral("Removed - Adware.DemoAds"));
    // No quarantine entry refers to the linked folder.
    for (const QString& line : scanQuarantineList())
        EXPECT_FALSE(line.contains(QStringLiteral("DemoAdsSuite"))) << line.toStdString();
}

TEST_F(DemoScan, NothingIsDeletedThatCouldNotBeQuarantined)
{
    const QString zone = program + QStringLiteral("/Quarantine Zone");
    // A file system full to the last byte, on machines that let a test mount one.
    const bool canMount =
        QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("-m"), QStringLiteral("--propagation"),
                           QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("mount -t tmpfs -o size=64k tmpfs /mnt")}) == 0;
    // Inside a private namespace, the wrapper mounts a 64 KiB tmpfs over the quarantine folder and
    // fills it with zeros until writes fail. shift then drops the folder from the arguments, and
    // exec runs the scanner. The outer sh receives the folder as $1, ahead of the scanner's
    // command line.
    const QString fullDisk = canMount
                                 ? QStringLiteral("exec unshare -m --propagation private sh -c "
                                                  "'mount -t tmpfs -o size=64k tmpfs \"$1\" "
                                                  "&& { cat /dev/zero > \"$1/filler\" 2>/dev/null; "
                                                  "shift; exec \"$@\"; }' sh \"%1\" \"$@\"")
                                       .arg(zone)
                                 : QStringLiteral("ulimit -f 0; trap '' XFSZ; exec \"$@\"");
    // Each case makes quarantining impossible in a different way: a zero-length index, an index of
    // junk bytes, or no index and no room to write one. QByteArray("") is empty but not null, so
    // only the full-disk case writes no info.db.
    const struct
    {
        const char* name;
        QByteArray index; // "Quarantine Zone/info.db"; null: none
        QString wrapper;
    } cases[] = {
        {"empty index", QByteArray(""), {}},
        {"damaged index", QByteArray(200, 'x'), {}},
        {"full disk", QByteArray(), fullDisk},
    };
    // Digests of every prefix file before any case runs; each case must leave all of them in
    // place.
    const QStringList before = contentOf(prefix + QStringLiteral("/drive_c"));
    for (const auto& c : cases) {
        // The full-disk case needs the mount; where mounting is not allowed, the case is reported
        // on stderr and skipped.
        if (!c.wrapper.isEmpty() && !canMount) {
            std::cerr << "not tried here (no tmpfs mount allowed): " << c.name << '\n';
            continue;
        }
        // Each case starts from a fresh, empty quarantine folder.
        QDir(zone).removeRecursively();
        QDir().mkpath(zone);
        if (!c.index.isNull()) {
            QFile index(zone + QStringLiteral("/info.db"));
            ASSERT_TRUE(index.open(QIODevice::WriteOnly));
            index.write(c.index);
        }
        std::unique_ptr<QProcess> run =
            start({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--remove")},
                  {}, c.wrapper);
        const Result removed = finish(*run);
        // Status 1 means the detections remain, because nothing could be removed.
        EXPECT_EQ(removed.exitCode, 1) << c.name << ": " << removed.err.toStdString();
        // Every detected file and folder stays as it was, and its row says why.
        const QStringList after = contentOf(prefix + QStringLiteral("/drive_c"));
        qsizetype fileRows = 0;
        for (const QString& line : removed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Only file and folder rows need a quarantine copy; other row types are passed over
            // here.
            if (f.value(1) != QLatin1String("File") && f.value(1) != QLatin1String("Folder"))
                continue;
            ++fileRows;
            EXPECT_TRUE(QFileInfo::exists(hostOf(f.value(2))))
                << c.name << ": " << line.toStdString();
            EXPECT_TRUE(f.value(6).startsWith(QStringLiteral("Not removed: ")))
                << c.name << ": " << line.toStdString();
            EXPECT_FALSE(f.value(6).contains(QStringLiteral("Quarantined"))) << c.name;
        }
        // Requiring at least ten such rows keeps a scan that found nothing from passing. The
        // cookie exception below matches the INetCookies folder through its Cookies/ substring.
        EXPECT_GE(fileRows, 10) << c.name;
        // (Cookie entries are no files of the quarantine: they go.)
        for (const QString& file : before)
            EXPECT_TRUE(file.contains(QStringLiteral("Cookies/")) || after.contains(file))
                << c.name << ": " << file.toStdString();
        // The scanner must leave an empty or damaged index exactly as it was.
        if (!c.index.isNull()) {
            QFile index(zone + QStringLiteral("/info.db"));
            ASSERT_TRUE(index.open(QIODevice::ReadOnly));
            EXPECT_EQ(index.readAll(), c.index) << c.name; // never replaced
        }
        // WNOHANG makes waitpid return 0 for a child that is still running.
        EXPECT_EQ(::waitpid(waiter, nullptr, WNOHANG), 0)
            << c.name; // its file stays, its program runs on
    }
}

TEST_F(DemoScan, TwoRemovalsAtOnceLoseNothingInTheQuarantine)
{
    // A second environment, and a second program folder whose quarantine is
    // the first one's: each run keeps its own scan cache, and both removals
    // write the one quarantine at the same time.
    const QString second = dir.file(QStringLiteral("second"));
    // The second prefix is built from the same description, so its objects have the same Windows
    // paths as the first prefix's.
    DemoPrefixBuilder(second).build(readText(QStringLiteral(VERIDON_DEMO_DESCRIPTION)));
    const QString otherProgram = dir.mkdir(QStringLiteral("program2"));
    for (const QString name : {"Core.def", "Addition.def"})
        ASSERT_TRUE(
            QFile::copy(program + QLatin1Char('/') + name, otherProgram + QLatin1Char('/') + name));
    // The link makes program2's quarantine the same folder, so both runs write into a single
    // index.
    QDir().mkpath(program + QStringLiteral("/Quarantine Zone"));
    ASSERT_TRUE(QFile::link(program + QStringLiteral("/Quarantine Zone"),
                            otherProgram + QStringLiteral("/Quarantine Zone")));
    // Enough files that the two removals overlap for a while.
    for (const QString& root : {prefix, second})
        for (int i = 0; i < 150; ++i) {
            // 150 extra files per prefix in the detected folder make each removal last longer.
            QFile file(root +
                       QStringLiteral("/drive_c/Program Files/DemoAdsSuite/extra%1.dat").arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(i));
        }
    const QStringList args{QStringLiteral("--format"), QStringLiteral("tsv"),
                           QStringLiteral("--remove")};
    std::unique_ptr<QProcess> one = start(args);
    std::unique_ptr<QProcess> two = start(args, second, {}, otherProgram);
    const Result first = finish(*one);
    const Result other = finish(*two);
    EXPECT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_EQ(other.exitCode, 0) << other.out.toStdString() << other.err.toStdString();

    // Every file a run says it quarantined has its own section and archive.
    QMap<QString, int> expected;
    // Counts quarantined captions per path across both runs. Because the prefixes share Windows
    // paths, a path quarantined by both runs counts 2.
    for (const Result* run : {&first, &other}) {
        const QMap<QString, QString> captions = captionsOf(run->out);
        for (auto it = captions.begin(); it != captions.end(); ++it)
            if (it.value().startsWith(QStringLiteral("Quarantined - ")))
                ++expected[it.key()];
    }
    ASSERT_FALSE(expected.isEmpty());
    // Captures a list row's trailing Windows path, from the whitespace before a drive letter to
    // the end of the line.
    static const QRegularExpression pathAtEnd(QStringLiteral("\\s([A-Z]:\\\\.*)$"));
    QMap<QString, int> listedPaths;
    QSet<QString> ids;
    const QStringList listed = scanQuarantineList();
    for (const QString& line : listed) {
        // Ids are the first eight characters of a row.
        const QString id = line.left(8);
        ids.insert(id);
        EXPECT_TRUE(QFileInfo::exists(program + QStringLiteral("/Quarantine Zone/") + id))
            << line.toStdString();
        ++listedPaths[pathAtEnd.match(line).captured(1)];
    }
    // Each path must be listed as often as the runs reported quarantining it, so no section was
    // lost to the concurrent writes.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(listedPaths.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(ids.size(), listed.size()); // no id twice
    const QStringList archives =
        QDir(program + QStringLiteral("/Quarantine Zone"))
            .entryList(QStringList{QStringLiteral("????????")}, QDir::Files);
    EXPECT_EQ(archives.size(), listed.size());
}

TEST_F(DemoScan, AProgramThatOnlySharesTheDetectedName)
{
    // A user's program (no threat) called like the planted one, started before
    // it from elsewhere, so that it comes first in the process list.
    stopWaiter();
    // The decoy is a copy of /bin/sleep under the detected name, outside the prefix, sleeping for
    // 300 s.
    const QString decoyImage = dir.file(QStringLiteral("home/demoproc.exe"));
    QDir().mkpath(dir.file(QStringLiteral("home")));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), decoyImage));
    QProcess decoy;
    decoy.start(decoyImage, {QStringLiteral("300")});
    ASSERT_TRUE(decoy.waitForStarted());
    // The waiter is restarted after the decoy, so the decoy is the earlier process with the same
    // name.
    startWaiter();

    const Result removed =
        scan({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--remove")});
    EXPECT_EQ(removed.exitCode, 0) << removed.out.toStdString() << removed.err.toStdString();
    EXPECT_TRUE(waiterEnded());
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("demo/demoproc.exe"))));
    // Only the planted program was ended; the decoy is still running 300 ms later.
    EXPECT_EQ(decoy.state(), QProcess::Running);
    EXPECT_FALSE(decoy.waitForFinished(300));
    // Nothing else ends the decoy, so it is killed here.
    decoy.kill();
    decoy.waitForFinished(5000);
}

TEST_F(DemoScan, MissingOrDamagedAdditionDefEndsWithItsName)
{
    // Without Addition.def the run ends at once: status 2, no stdout, and one stderr line naming
    // the file.
    QFile::remove(program + QStringLiteral("/Addition.def"));
    const Result missing = scan({});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(missing.err.count(QLatin1Char('\n')), 1) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Addition.def"))) << missing.err.toStdString();

    QFile damaged(program + QStringLiteral("/Addition.def"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 300 bytes of junk must be reported as truncated or damaged.
    damaged.write(QByteArray(300, 'x'));
    damaged.close();
    const Result corrupt = scan({});
    EXPECT_EQ(corrupt.exitCode, 2);
    EXPECT_EQ(corrupt.err.count(QLatin1Char('\n')), 1) << corrupt.err.toStdString();
    EXPECT_TRUE(corrupt.err.contains(QStringLiteral("Addition.def"))) << corrupt.err.toStdString();
    EXPECT_TRUE(corrupt.err.contains(QStringLiteral("truncated or damaged")))
        << corrupt.err.toStdString();

    QFile::remove(program + QStringLiteral("/Addition.def"));
    // A FIFO with no writer is not a regular file. The run must end with the exact message instead
    // of blocking on a read.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(program + QStringLiteral("/Addition.def")).constData(), 0644),
        0);
    const Result fifo = scan({});
    EXPECT_EQ(fifo.exitCode, 2);
    EXPECT_EQ(fifo.err,
              QStringLiteral(
                  "veridon-scan: Addition.def: Cannot read %1/Addition.def: not a regular file\n")
                  .arg(program));
}

TEST_F(DemoScan, AFileNamedWithABackslashIsScannedUnderItsWineAlias)
{
    // Linux allows the name, Windows paths cannot carry it: Wine reaches the file
    // through its 8.3 alias, and so do we.
    QFile::copy(host(QStringLiteral("Program Files/DemoTools/demohash.exe")),
                host(QStringLiteral("Program Files/DemoTools/hide\\demohash.exe")));
    // The expected row: check 10 on the copy, reported under its 8.3 alias instead of the host
    // name.
    const QString alias = QStringLiteral("10-2 File C:\\Program Files\\DemoTools\\HIDE~W4A.EXE");

    const Result folder = scan({QStringLiteral("--format"), QStringLiteral("tsv"),
                                host(QStringLiteral("Program Files/DemoTools"))});
    EXPECT_EQ(folder.exitCode, 1) << folder.err.toStdString();
    // Scanning the folder through its host path lists the copy under the alias.
    EXPECT_TRUE(rowsOf(folder.out).contains(alias)) << folder.out.toStdString();

    const Result one =
        scan({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--one"),
              host(QStringLiteral("Program Files/DemoTools/hide\\demohash.exe"))});
    EXPECT_EQ(one.exitCode, 1) << one.err.toStdString();
    // --one with the copy's host path gives only the alias row.
    EXPECT_EQ(rowsOf(one.out), QStringList{alias});

    // Removal reaches it by the same name: it goes, and its row says so.
    const Result removed =
        scan({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--remove"),
              host(QStringLiteral("Program Files/DemoTools"))});
    // Status 0 after the removal, and the host file with a backslash in its name is gone.
    EXPECT_EQ(removed.exitCode, 0) << removed.out.toStdString() << removed.err.toStdString();
    EXPECT_FALSE(
        QFileInfo::exists(host(QStringLiteral("Program Files/DemoTools/hide\\demohash.exe"))));
    EXPECT_EQ(
        captionsOf(removed.out).value(QStringLiteral("C:\\Program Files\\DemoTools\\HIDE~W4A.EXE")),
        QStringLiteral("Quarantined - PUP.DemoHash"));
}

TEST_F(DemoScan, CustomAndOneTargetScans)
{
    // A host folder turned into its Windows form: only Unwanted Programs runs.
    const Result custom = scan({QStringLiteral("--format"), QStringLiteral("tsv"),
                                host(QStringLiteral("Program Files/DemoTools"))});
    // A host path is accepted and reported in its C: form. Sorted as strings, the 10-, 11- and 12-
    // rows come before the 8- rows.
    EXPECT_EQ(custom.exitCode, 1) << custom.err.toStdString();
    EXPECT_EQ(
        rowsOf(custom.out),
        (QStringList{QStringLiteral("10-2 File C:\\Program Files\\DemoTools\\demohash.exe"),
                     QStringLiteral("11-2 File C:\\Program Files\\DemoTools\\demobytes.exe"),
                     QStringLiteral("12-1 File C:\\Program Files\\DemoTools\\demobytes2.exe"),
                     QStringLiteral("8-2 File C:\\Program Files\\DemoTools\\bin\\demover.exe"),
                     QStringLiteral("8-3 File C:\\Program Files\\DemoTools\\demoupdate.exe")}));

    const Result one =
        scan({QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--one"),
              QStringLiteral("C:\\Program Files\\DemoTools\\demobytes.exe")});
    // --one with a Windows path scans just that file.
    EXPECT_EQ(one.exitCode, 1) << one.err.toStdString();
    EXPECT_EQ(rowsOf(one.out),
              QStringList{QStringLiteral("11-2 File C:\\Program Files\\DemoTools\\demobytes.exe")});

    const Result clean = scan(
        {QStringLiteral("--one"), QStringLiteral("C:\\Program Files\\DemoTools\\cleanver.exe")});
    // A clean single target gives status 0.
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();

    // A target that is not there is an error, never a clean result.
    for (const QStringList& missing :
         {QStringList{QStringLiteral("C:\\Program Files\\NoSuchFolder")},
          QStringList{host(QStringLiteral("Program Files/NoSuchFolder"))},
          QStringList{QStringLiteral("--one"), QStringLiteral("C:\\demo\\nosuch.exe")}}) {
        // A missing Windows folder, a missing host folder and a missing --one file each end with
        // status 2 and one stderr line naming the target; the name is matched without regard to
        // case.
        const Result result = scan(missing);
        EXPECT_EQ(result.exitCode, 2) << missing.join(' ').toStdString();
        EXPECT_EQ(result.err.count(QLatin1Char('\n')), 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("NoSuch"), Qt::CaseInsensitive))
            << result.err.toStdString();
    }
}

TEST_F(DemoScan, UnreadableFoldersAreCountedInOneWarning)
{
    const QString locked = host(QStringLiteral("Program Files/DemoTools/bin"));
    // No permission bits at all on bin; passing asUser makes this hold for a root run too.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const Result result = scan({QStringLiteral("--format"), QStringLiteral("tsv"),
                                host(QStringLiteral("Program Files/DemoTools"))},
                               true);
    // Permissions are restored right after the run and before any assertion, so a failed check
    // cannot leave behind a folder that the temporary-folder cleanup cannot enter.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    // demover.exe inside bin is passed over, and the exact warning counts one unreadable entry.
    EXPECT_FALSE(rowsOf(result.out).join('\n').contains(QStringLiteral("demover.exe")));
    EXPECT_EQ(result.err, QStringLiteral("veridon-scan: warning: 1 unreadable files or folders "
                                         "were passed over\n"));
}

TEST(ScanCommand, AFolderThatIsNoWinePrefixIsRefused)
{
    TempDir dir;
    // empty has neither system.reg nor drive_c; half has only drive_c, and each message names just
    // what is missing.
    const QString empty = dir.mkdir(QStringLiteral("empty"));
    dir.mkdir(QStringLiteral("half/drive_c"));
    const struct
    {
        QString prefix;
        QString message;
    } cases[] = {
        {empty, QStringLiteral("The folder %1 is not a Wine prefix: it has no Wine registry "
                               "(system.reg) and no drive_c folder.")
                    .arg(empty)},
        {dir.file(QStringLiteral("half")),
         QStringLiteral("The folder %1 is not a Wine prefix: it has no Wine registry (system.reg).")
             .arg(dir.file(QStringLiteral("half")))},
    };
    for (const auto& c : cases) {
        // Both the default scan and env refuse the folder with status 2, the exact message and no
        // stdout.
        for (const QStringList& command : {QStringList{}, QStringList{QStringLiteral("env")}}) {
            QProcess process;
            process.start(QStringLiteral(VERIDON_SCAN_EXE),
                          QStringList{QStringLiteral("--prefix"), c.prefix} + command);
            ASSERT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(process.exitCode(), 2) << c.prefix.toStdString();
            EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
                      QStringLiteral("veridon-scan: ") + c.message + QLatin1Char('\n'));
            EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        }
    }
}

TEST(ScanCommand, BadOptionsEndWithStatusTwo)
{
    // An unknown format, an --areas value the scanner rejects and an unknown option each end with
    // status 2 and a single stderr line, even with no prefix given.
    for (const QStringList& args : {QStringList{QStringLiteral("--format"), QStringLiteral("xml")},
                                    QStringList{QStringLiteral("--areas"), QStringLiteral("12")},
                                    QStringList{QStringLiteral("--frobnicate")}}) {
        QProcess process;
        process.start(QStringLiteral(VERIDON_SCAN_EXE), args);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()).count(QLatin1Char('\n')), 1);
    }
}
