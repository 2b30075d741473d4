/*
 * Checks FileManagerEntries, which installs and removes "scan" entries for four file managers
 * under a temporary data folder and config folder. The program path contains a space and an
 * apostrophe, so each format's quoting is checked through real unquoting: a shell, the key-file
 * escape and the script itself. Thunar's uca.xml belongs to the user and is merged into and later
 * restored byte for byte. Install and remove refuse links, special files and program paths that
 * cannot be started, and under root they leave files owned by the home's owner.
 */
#include "platform/posix/FileManagerEntries.h"

#include "support/HostileFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veridon;

namespace {

// The space and the apostrophe force every quoting scheme to do real work.
const QString kProgram = QStringLiteral("/opt/teliq veridon's/veridon-scan");
const QStringList kArguments = {QStringLiteral("window-scan"), QStringLiteral("--")};

// These paths are relative to the temporary folder and cover only the files the install owns
// outright. uca.xml is not among them, because it is the user's.
const char* const kOwnFiles[] = {
    "data/kio/servicemenus/teliq-veridon-scan.desktop",
    "data/nautilus/scripts/Scan with Teliq Veridon",
    "data/nemo/actions/teliq-veridon-scan.nemo_action",
};

// A user's own uca.xml, as Thunar writes it, with touches of the user's own
// (a comment, CRLF line ends in one action, no line end at the very end).
const QByteArray kUserUca = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- mine -->\n"
                            "<actions>\n"
                            "<action>\r\n"
                            "\t<icon>utilities-terminal</icon>\r\n"
                            "\t<name>Open Terminal Here</name>\r\n"
                            "\t<unique-id>1591214209436446-1</unique-id>\r\n"
                            "\t<command>exo-open --working-directory %f</command>\r\n"
                            "\t<directories/>\r\n"
                            "</action>\r\n"
                            "<action>\n"
                            "\t<name>Zip &amp; keep</name>\n"
                            "\t<unique-id>2-2</unique-id>\n"
                            "\t<command>zip -r %n.zip %N</command>\n"
                            "</action>\n"
                            "</actions>";

// dir is declared before entries, so data() and config() already have a folder when entries is
// initialised. Swapping the two members would break that.
class FileManagerEntriesTest : public ::testing::Test
{
protected:
    QString data() const { return dir.file(QStringLiteral("data")); }
    QString config() const { return dir.file(QStringLiteral("config")); }
    QString uca() const { return dir.file(QStringLiteral("config/Thunar/uca.xml")); }

    test::TempDir dir;
    FileManagerEntries entries{data(), config()};
};

// What a POSIX shell makes of a command line: its words, one per line.
QStringList shellWords(const QString& command)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + command});
    shell.waitForFinished();
    return QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The rest of the last line that starts with `prefix`.
QString valueOf(const QByteArray& text, const QByteArray& prefix)
{
    QString value;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(prefix))
            value = QString::fromUtf8(line.mid(prefix.size()));
    return value;
}

TEST_F(FileManagerEntriesTest, InstallWritesEveryEntryAndRemoveTakesThemAway)
{
    test::TempDir nothing;
    entries.install(kProgram, kArguments);
    for (const char* file : kOwnFiles)
        EXPECT_TRUE(QFileInfo(dir.file(QString::fromUtf8(file))).isFile()) << file;
    // Dolphin and Nautilus run only executable entries.
    EXPECT_TRUE(QFileInfo(dir.file(QString::fromUtf8(kOwnFiles[0]))).isExecutable());
    EXPECT_TRUE(QFileInfo(dir.file(QString::fromUtf8(kOwnFiles[1]))).isExecutable());
    // No Thunar of the user's: no uca.xml is made, which would hide the system's.
    EXPECT_FALSE(QFileInfo::exists(config() + QStringLiteral("/Thunar")));

    const QByteArray dolphin = test::readAll(dir.file(QString::fromUtf8(kOwnFiles[0])));
    // Each word is double-quoted separately, and the Dolphin entry passes the single file as %f.
    EXPECT_EQ(valueOf(dolphin, "Exec="),
              "\"/opt/teliq veridon's/veridon-scan\" \"window-scan\" \"--\" %f");
    // The Nemo command, through the key file's unescaping and a shell, gives
    // back the very words.
    const QByteArray nemo = test::readAll(dir.file(QString::fromUtf8(kOwnFiles[2])));
    QString nemoExec = valueOf(nemo, "Exec=");
    ASSERT_TRUE(nemoExec.endsWith(QStringLiteral(" %F")));
    nemoExec.chop(3);
    nemoExec.replace(QStringLiteral("\\\\"), QStringLiteral("\\")); // the key file's escape
    EXPECT_EQ(shellWords(nemoExec), QStringList({kProgram}) + kArguments);

    entries.remove();
    for (const char* file : kOwnFiles)
        EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromUtf8(file)))) << file;
    entries.remove(); // nothing left to remove is no failure
}

TEST_F(FileManagerEntriesTest, NautilusScriptPassesAwkwardNamesUntouched)
{
    // The script runs our program; here a stand-in that prints its arguments.
    const QString printer =
        dir.write(QStringLiteral("print args"), "#!/bin/sh\n"
                                                "for a; do printf '[%s]' \"$a\"; done\n");
    QFile::setPermissions(printer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    entries.install(printer, kArguments);
    // The names bring quotes, $() and backticks, a leading dash, a newline, and leading and
    // trailing spaces. The output wraps each argument in brackets, so any splitting, expansion or
    // trimming shows.
    const QStringList names = {QStringLiteral("/home/a/it's \"x\" $(reboot) `id`"),
                               QStringLiteral("-rf"), QStringLiteral("line\nbreak"),
                               QStringLiteral("  spaced  ")};
    QProcess script;
    script.start(dir.file(QString::fromUtf8(kOwnFiles[1])), names);
    ASSERT_TRUE(script.waitForFinished());
    QString expected = QStringLiteral("[window-scan][--]");
    for (const QString& name : names)
        expected += u'[' + name + u']';
    EXPECT_EQ(QString::fromUtf8(script.readAllStandardOutput()), expected);
}

TEST_F(FileManagerEntriesTest, ThunarActionJoinsTheUsersOwnAndLeavesWithoutATrace)
{
    dir.write(QStringLiteral("config/Thunar/uca.xml"), kUserUca);
    ::chmod(QFile::encodeName(uca()).constData(), 0640);

    entries.install(kProgram, kArguments);
    const QByteArray installed = test::readAll(uca());
    // The user's text, up to its closing "</actions>", stays as it was. Only the new action is
    // added before the closing tag.
    ASSERT_TRUE(installed.startsWith(kUserUca.left(kUserUca.lastIndexOf("</actions>"))));
    EXPECT_TRUE(installed.endsWith("</action>\n</actions>"));
    EXPECT_EQ(installed.count("<unique-id>teliq-veridon-scan</unique-id>"), 1);
    const QString command = valueOf(installed, "\t<command>");
    // Each word is single-quoted and the apostrophe becomes '\''. The "</command>" tail belongs to
    // the same line, so valueOf keeps it.
    EXPECT_EQ(command, R"('/opt/teliq veridon'\''s/veridon-scan' 'window-scan' '--' %f</command>)");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(uca()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Again, and with the program moved: still one action of ours.
    entries.install(kProgram, kArguments);
    // A second install writes the same bytes. A moved program replaces our action rather than
    // adding a second one.
    EXPECT_EQ(test::readAll(uca()), installed);
    entries.install(QStringLiteral("/usr/lib/teliq-veridon/veridon-scan"), kArguments);
    const QByteArray moved = test::readAll(uca());
    EXPECT_EQ(moved.count("teliq-veridon-scan</unique-id>"), 1);
    EXPECT_TRUE(moved.contains("'/usr/lib/teliq-veridon/veridon-scan'"));

    entries.remove();
    // Remove gives back the exact original bytes, including the CRLF lines and the missing final
    // line end.
    EXPECT_EQ(test::readAll(uca()), kUserUca);
}

TEST_F(FileManagerEntriesTest, ThunarFileWithoutAnActionListIsLeftAlone)
{
    // The file has no closing action list, so install throws and leaves it byte for byte
    // unchanged. The other entries were written before the throw.
    const QByteArray broken = "<actions><action><name>half";
    dir.write(QStringLiteral("config/Thunar/uca.xml"), broken);
    EXPECT_THROW(entries.install(kProgram, kArguments), std::runtime_error);
    EXPECT_EQ(test::readAll(uca()), broken);
    // The other entries were written all the same.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QString::fromUtf8(kOwnFiles[0]))));
}

// Links where our folders or files belong: nothing is written or deleted
// through them, whatever they point at.
TEST_F(FileManagerEntriesTest, NeverWritesThroughALink)
{
    // Each case uses a fresh home with exactly one link. After a failed install and a failed
    // remove, elsewhere still holds only victim, victim is unchanged, and the link is still a
    // link.
    const QString elsewhere = dir.mkdir(QStringLiteral("elsewhere"));
    const QString victim = dir.write(QStringLiteral("elsewhere/victim"), "precious");
    const struct
    {
        const char* link;
        QString target;
    } cases[] = {
        {"data/kio", elsewhere},
        {"data/nautilus/scripts", elsewhere},
        {"data/nemo/actions/teliq-veridon-scan.nemo_action", victim},
        {"config/Thunar", elsewhere},
        {"config/Thunar/uca.xml", victim},
    };
    for (const auto& c : cases) {
        test::TempDir home;
        const QString link = home.file(QString::fromUtf8(c.link));
        QDir().mkpath(QFileInfo(link).path());
        ASSERT_TRUE(QFile::link(c.target, link)) << c.link;
        FileManagerEntries linked(home.file(QStringLiteral("data")),
                                  home.file(QStringLiteral("config")));
        EXPECT_THROW(linked.install(kProgram, kArguments), std::runtime_error) << c.link;
        EXPECT_THROW(linked.remove(), std::runtime_error) << c.link;
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("victim")})
            << c.link;
        EXPECT_EQ(test::readAll(victim), "precious") << c.link;
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.link;
    }
}

TEST_F(FileManagerEntriesTest, SpecialFilesInPlaceAreRefusedWithoutBlocking)
{
    // A FIFO or a folder sitting at uca.xml must make install throw. A FIFO would otherwise block
    // the open.
    for (const test::Hostile kind : {test::Hostile::Fifo, test::Hostile::Folder}) {
        test::TempDir home;
        const QString uca = home.file(QStringLiteral("config/Thunar/uca.xml"));
        QDir().mkpath(QFileInfo(uca).path());
        test::plant(kind, uca);
        FileManagerEntries planted(home.file(QStringLiteral("data")),
                                   home.file(QStringLiteral("config")));
        EXPECT_THROW(planted.install(kProgram, kArguments), std::runtime_error)
            << test::nameOf(kind);
    }
}

TEST_F(FileManagerEntriesTest, ProgramsFileManagersCannotStartAreRefused)
{
    // A '%' or a newline in the program path makes install throw before anything is written, so
    // not even the data folder exists afterwards.
    for (const QString& program : {QStringLiteral("/opt/100%/veridon-scan"),
                                   QStringLiteral("/opt/new\nline/veridon-scan")}) {
        EXPECT_THROW(entries.install(program, kArguments), std::runtime_error);
        EXPECT_FALSE(QFileInfo::exists(data())) << program.toStdString();
    }
}

// Root acting on a user's home (sudo without -H) leaves files the user owns.
TEST_F(FileManagerEntriesTest, RootWritesInAUsersHomeAsThatUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    QDir().mkpath(data());
    QDir().mkpath(config() + QStringLiteral("/Thunar"));
    dir.write(QStringLiteral("config/Thunar/uca.xml"), kUserUca);
    // The home's folders and uca.xml are given to nobody, so that ownership can be checked after
    // root installs into them.
    for (const QString& path : {data(), config(), config() + QStringLiteral("/Thunar"), uca()})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    entries.install(kProgram, kArguments);
    for (const QString& path :
         {uca(), data() + QStringLiteral("/kio"), dir.file(QString::fromUtf8(kOwnFiles[0])),
          dir.file(QString::fromUtf8(kOwnFiles[1]))}) {
        struct stat st
        {
        };
        // lstat reads the entry itself, so a link would show its own owner rather than its
        // target's.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_uid, nobody->pw_uid) << path.toStdString();
    }
}

} // namespace
