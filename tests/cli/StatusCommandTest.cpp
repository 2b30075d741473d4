// veridon-scan status: the status page's values from config.ini, the
// definitions and the scanned prefix, as text and as json.
#include "store/DefinitionArchive.h"
#include "store/TExtIniFile.h"
#include "store/TZLBArc2.h"
#include "support/FixturePrefix.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using veridon::test::FixturePrefix;
using veridon::test::readAll;
using veridon::test::TempDir;

namespace {

// Keeps the raw output bytes so that JSON can be parsed from them directly.
struct Answer
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Each test gets a temporary folder with program and data subfolders, plus a fixture prefix. The
// built definition archive is copied into the program folder so that status can read definitions
// from it.
class StatusCommand : public ::testing::Test
{
protected:
    StatusCommand()
    {
        program = dir.mkdir(QStringLiteral("program"));
        data = dir.mkdir(QStringLiteral("data"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(VERIDON_BUILT_PROGRAM_DIR "/Addition.def"),
                                program + QStringLiteral("/Addition.def")));
    }

    // Starts from the system environment and points XDG_CONFIG_HOME into the temporary folder, so
    // any autostart write can be detected. It then applies the extra NAME=VALUE pairs and waits up
    // to 60 seconds.
    Answer status(const QStringList& arguments, const QStringList& environment = {})
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("xdg")));
        for (const QString& variable : environment)
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        process.setProcessEnvironment(variables);
        process.start(QStringLiteral(VERIDON_SCAN_EXE),
                      QStringList{QStringLiteral("--prefix"), prefix.path(),
                                  QStringLiteral("--program-dir"), program,
                                  QStringLiteral("--data-dir"), data, QStringLiteral("status")} +
                          arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QJsonObject json(const QStringList& arguments = {})
    {
        // Requests JSON and requires exit 0; unparseable output yields an empty object, which then
        // fails the key checks.
        const Answer run =
            status(QStringList{QStringLiteral("--format"), QStringLiteral("json")} + arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out).object();
    }

    // "Version (Date)" of the built update archive's info member.
    static QString definitionVersion()
    {
        // Opens the same archive the program folder received, extracts its info.db member into
        // memory, and reads Version and Date from the [main] section.
        veridon::TZLBArc2 archive;
        veridon::openDefinitionArchive(archive,
                                       QStringLiteral(VERIDON_BUILT_PROGRAM_DIR "/Addition.def"));
        veridon::TExtIniFile info;
        info.loadFromBytes(archive.ExtractToMemory(QStringLiteral("info.db")));
        return info.readString("main", "Version") + QStringLiteral(" (") +
               info.readString("main", "Date") + u')';
    }

    TempDir dir;
    FixturePrefix prefix;
    QString program, data;
};

} // namespace

TEST_F(StatusCommand, JsonCarriesThePageTexts)
{
    // Set 49 hours back, which the status must show as "2 days ago".
    const QDateTime updated = QDateTime::currentDateTime().addSecs(-49 * 3600);
    // The config uses CRLF line ends and month/day/year timestamps, the same layout as the
    // LastUpdate value built here.
    const QByteArray config =
        "[Setting]\r\nFileProtectOn=0\r\nDOGEnable=0\r\n"
        "[Statistics]\r\nLastScan=01/02/2026 03:04:05\r\nLastInjectsFound=5\r\n"
        "LastUpdate=" +
        updated.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")).toLatin1() +
        "\r\n[Update]\r\nUpdateMode=2\r\n";
    dir.write(QStringLiteral("data/config.ini"), config);
    // Adds a firewall registry value to the prefix before the status is read.
    prefix.addRegistryText(QStringLiteral("[HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess"
                                          "\\Parameters\\FirewallPolicy\\StandardProfile]\n"
                                          "\"EnableFirewall\"=dword:00000001\n"));

    const QJsonObject o = json();
    // QJsonObject::keys returns the keys sorted, so this is the exact set of keys without --check,
    // and no analysis keys are present.
    EXPECT_EQ(o.keys(),
              (QStringList{"antivirus", "autoScan", "autoUpdate", "definitionCount",
                           "definitionVersion", "dogDetection", "firewall", "lastDetections",
                           "lastScan", "lastUpdate", "realTimeProtection"}));
    EXPECT_EQ(o["realTimeProtection"].toString(), "OFF");
    EXPECT_EQ(o["lastScan"].toString(), "01/02/2026 03:04:05");
    EXPECT_EQ(o["lastDetections"].toString(), "5");
    EXPECT_EQ(o["definitionVersion"].toString(), definitionVersion());
    EXPECT_FALSE(o["definitionCount"].toString().isEmpty());
    EXPECT_NE(o["definitionCount"].toString(), "0");
    EXPECT_EQ(o["lastUpdate"].toString(), "2 days ago");
    EXPECT_EQ(o["autoUpdate"].toString(), "OFF");
    EXPECT_EQ(o["dogDetection"].toString(), "OFF");
    EXPECT_EQ(o["autoScan"].toString(), "ON");
    EXPECT_FALSE(o["antivirus"].toString().isEmpty());
    EXPECT_FALSE(o["firewall"].toString().isEmpty());

    // A status query changes nothing: no settings written, no autostart entry.
    EXPECT_EQ(readAll(data + QStringLiteral("/config.ini")), config);
    EXPECT_FALSE(QDir(dir.file(QStringLiteral("xdg/autostart"))).exists());
}

TEST_F(StatusCommand, CheckAddsTheAnalysis)
{
    // With --check and no config, the last scan is "-" and a scan is needed. Holes stays null
    // because no plug-in is present in the program folder.
    QJsonObject o = json({QStringLiteral("--check")});
    EXPECT_EQ(o["lastScan"].toString(), "-");
    EXPECT_TRUE(o["scanNeeded"].toBool());
    EXPECT_TRUE(o["holes"].isNull()); // no plug-in: not counted
    EXPECT_EQ(o["privacyProblems"].toInt(-1), 0);

    // Copying the fixture plug-in makes holes countable, and the environment variable below makes
    // it report 3.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VERIDON_GAPSCAN_FIXTURE),
                            program + QStringLiteral("/gapScan.so")));
    // A last scan dated now turns scanNeeded off.
    dir.write(QStringLiteral("data/config.ini"),
              "[Statistics]\r\nLastScan=" +
                  QDateTime::currentDateTime()
                      .toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"))
                      .toLatin1() +
                  "\r\n");
    const Answer run =
        status({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("json")},
               {QStringLiteral("VERIDON_FIXTURE_HOLES=3")});
    o = QJsonDocument::fromJson(run.out).object();
    EXPECT_FALSE(o["scanNeeded"].toBool());
    EXPECT_EQ(o["holes"].toInt(-1), 3);
}

TEST_F(StatusCommand, TextHasOneLinePerValue)
{
    // Text with --check gives 14 non-empty lines: the 11 status values and three analysis lines.
    const Answer run = status({QStringLiteral("--check")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = QString::fromLocal8Bit(run.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 14) << run.out.toStdString();
    EXPECT_EQ(lines[0], "Real-time Protection: ON");
    EXPECT_EQ(lines[1], "Last Scan: -");
    // 13 is the length of "Last Update: ", so this checks the label and leaves the value free.
    EXPECT_EQ(lines[5], "Last Update: " + lines[5].mid(13)); // label then value
    EXPECT_TRUE(lines[5].endsWith("days ago")) << lines[5].toStdString();
    EXPECT_EQ(lines[11], "Scan Needed: yes");
    EXPECT_TRUE(lines[12].startsWith("Security Holes: not counted")) << lines[12].toStdString();
    EXPECT_EQ(lines[13], "Privacy Problems: 0");
}

TEST_F(StatusCommand, BadArgumentsEndWithStatusTwo)
{
    // The cases are tsv, which status does not accept as a format, a stray positional argument,
    // and an unknown option.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--format"), QStringLiteral("tsv")},
          QStringList{QStringLiteral("extra")}, QStringList{QStringLiteral("--frobnicate")}}) {
        const Answer run = status(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}
