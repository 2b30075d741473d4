/*
 * Tests the registry layer that reads and writes the registry text files of a Wine prefix. Each
 * test builds a FixturePrefix, seeds it with registry text, opens an Environment over it and
 * queries `Registry` by root, key path and value name. Writes are checked twice: in the bytes left
 * on disk, and by a later open that reads them back. Other tests cover a missing hive file, an
 * environment with no prefix, and writes refused while a wineserver holds the prefix.
 */
#include "platform/Environment.h"
#include "support/FixturePrefix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

using namespace veridon;
using veridon::test::FixturePrefix;

namespace {

// Returns the raw bytes of a file at the prefix root, so tests can compare hive text before and
// after writes without parsing it.
QByteArray fileText(const FixturePrefix& prefix, const char* name)
{
    return test::readAll(prefix.path() + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

TEST(WineRegistry, RootsMapToThePrefixFiles)
{
    FixturePrefix prefix;
    prefix.addRegistryText(QStringLiteral(R"(
[HKLM\Software\Classes\.txt]
@="txtfile"
[HKLM\Software\Vendor]
"Machine"=dword:00000001
[HKCU\Software\Vendor]
"User"="u"
[HKU\.Default\Software\Vendor]
"Default"="d"
)"));
    auto env = prefix.open();
    const Registry& reg = env->registry();
    // Key paths and value names match without regard to case. ".TXT" finds the ".txt" key stored
    // under HKLM\Software\Classes, which ClassesRoot reaches.
    EXPECT_EQ(reg.readString(RegRoot::ClassesRoot, QStringLiteral(".TXT"), QString()),
              QStringLiteral("txtfile"));
    EXPECT_EQ(reg.readDword(RegRoot::LocalMachine, QStringLiteral("software\\vendor"),
                            QStringLiteral("machine")),
              1u);
    EXPECT_EQ(reg.readString(RegRoot::CurrentUser, QStringLiteral("Software\\Vendor"),
                             QStringLiteral("User")),
              QStringLiteral("u"));
    // The fixture's current user also shows up under Users as this SID, so the value seeded under
    // HKCU reads back here too.
    EXPECT_EQ(reg.readString(RegRoot::Users,
                             QStringLiteral("S-1-5-21-0-0-0-1000\\Software\\Vendor"),
                             QStringLiteral("User")),
              QStringLiteral("u"));
    EXPECT_EQ(reg.readString(RegRoot::Users, QStringLiteral(".DEFAULT\\Software\\Vendor"),
                             QStringLiteral("Default")),
              QStringLiteral("d"));
    // Users lists exactly these two subkeys, in this order. S-1-5-18 is not among them, which is
    // why it does not exist below.
    EXPECT_EQ(reg.subkeys(RegRoot::Users, QString()),
              (QStringList{QStringLiteral(".DEFAULT"), QStringLiteral("S-1-5-21-0-0-0-1000")}));
    EXPECT_TRUE(reg.keyExists(RegRoot::LocalMachine, QStringLiteral("Software\\Classes")));
    EXPECT_FALSE(reg.keyExists(RegRoot::Users, QStringLiteral("S-1-5-18")));
    EXPECT_FALSE(reg.value(RegRoot::CurrentUser, QStringLiteral("Software\\Vendor"),
                           QStringLiteral("Missing"))
                     .has_value());
    EXPECT_FALSE(reg.readString(RegRoot::LocalMachine, QStringLiteral("Software\\Vendor"),
                                QStringLiteral("Machine"))
                     .has_value()); // a dword is no string
}

TEST(WineRegistry, WritesAreSavedAtOnceAndSeenByTheNextReader)
{
    FixturePrefix prefix;
    prefix.addRegistryText(QStringLiteral(
        "[HKCU\\Software\\Run]\n\"keep\"=\"1\"\n[HKCU\\Software\\Other]\n\"x\"=\"y\""));
    // Both hives are snapshotted before any write, so later comparisons show which file each write
    // touched.
    const QByteArray before = fileText(prefix, "user.reg");
    const QByteArray systemBefore = fileText(prefix, "system.reg");
    {
        auto env = prefix.open();
        Registry& reg = env->registry();
        reg.writeString(RegRoot::CurrentUser, QStringLiteral("Software\\Run"),
                        QStringLiteral("evil"), QStringLiteral("C:\\evil.exe"));
        reg.writeDword(RegRoot::CurrentUser, QStringLiteral("Software\\New\\Key"),
                       QStringLiteral("n"), 5);
        reg.writeMultiString(RegRoot::CurrentUser, QStringLiteral("Software\\New\\Key"),
                             QStringLiteral("m"), {QStringLiteral("a"), QStringLiteral("b")});
    }
    // Every write targeted CurrentUser, so system.reg must stay byte-identical.
    EXPECT_EQ(fileText(prefix, "system.reg"), systemBefore);
    const QByteArray after = fileText(prefix, "user.reg");
    // The untouched Software\Other section is written back exactly, with its header timestamp and
    // #time line. Backslashes in key names are doubled in the file format.
    EXPECT_TRUE(
        after.contains("[Software\\\\Other] 1700000000\n#time=1da1234567890ab\n\"x\"=\"y\"\n"));
    // Either order of "keep" and "evil" within the Run section is accepted.
    EXPECT_TRUE(after.contains("\"keep\"=\"1\"\n\"evil\"=\"C:\\\\evil.exe\"\n") ||
                after.contains("\"evil\"=\"C:\\\\evil.exe\"\n\"keep\"=\"1\"\n"));
    // No *.reg.* files remain, hidden ones included, so nothing but the hives is left in the
    // prefix after saving.
    EXPECT_FALSE(QDir(prefix.path())
                     .entryList({QStringLiteral("*.reg.*")}, QDir::Files | QDir::Hidden)
                     .size());

    // A new open parses the rewritten user.reg rather than reusing any earlier state.
    auto env = prefix.open();
    Registry& reg = env->registry();
    EXPECT_EQ(reg.readString(RegRoot::CurrentUser, QStringLiteral("software\\run"),
                             QStringLiteral("EVIL")),
              QStringLiteral("C:\\evil.exe"));
    EXPECT_EQ(
        reg.value(RegRoot::CurrentUser, QStringLiteral("Software\\New\\Key"), QStringLiteral("m"))
            ->toMultiString(),
        (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // deleteValue reports true only when it removed something. The repeated call finds nothing and
    // returns false, and deleteKeyTree behaves the same way.
    EXPECT_TRUE(reg.deleteValue(RegRoot::CurrentUser, QStringLiteral("Software\\Run"),
                                QStringLiteral("evil")));
    EXPECT_FALSE(reg.deleteValue(RegRoot::CurrentUser, QStringLiteral("Software\\Run"),
                                 QStringLiteral("evil")));
    EXPECT_TRUE(reg.deleteKeyTree(RegRoot::CurrentUser, QStringLiteral("Software\\New")));
    EXPECT_FALSE(reg.deleteKeyTree(RegRoot::CurrentUser, QStringLiteral("Software\\New")));
    // Deleting a root itself throws, both for a root backed by a hive file and for ClassesRoot.
    EXPECT_THROW(reg.deleteKeyTree(RegRoot::CurrentUser, QString()), RegistryError);
    EXPECT_THROW(reg.deleteKeyTree(RegRoot::ClassesRoot, QString()), RegistryError);
    // Writing below a Users SID the prefix does not have throws rather than creating that SID.
    EXPECT_THROW(reg.writeString(RegRoot::Users, QStringLiteral("S-1-5-18\\x"), QStringLiteral("v"),
                                 QStringLiteral("t")),
                 RegistryError);

    // A third open shows the deletions reached disk: Software\New is gone and Software\Run keeps
    // only "keep".
    auto reread = prefix.open();
    EXPECT_FALSE(
        reread->registry().keyExists(RegRoot::CurrentUser, QStringLiteral("Software\\New")));
    EXPECT_EQ(
        reread->registry().values(RegRoot::CurrentUser, QStringLiteral("Software\\Run")).size(), 1);
}

TEST(WineRegistry, MissingFilesAreEmptyAndWrittenInWinesFormat)
{
    FixturePrefix prefix;
    // With userdef.reg removed, the .Default subtree reads as empty rather than failing.
    QFile::remove(prefix.path() + QStringLiteral("/userdef.reg"));
    auto env = prefix.open();
    EXPECT_TRUE(env->registry().subkeys(RegRoot::Users, QStringLiteral(".Default")).isEmpty());
    // This write creates userdef.reg from nothing.
    env->registry().writeString(RegRoot::Users, QStringLiteral(".Default\\Control Panel"),
                                QStringLiteral("v"), QStringLiteral("1"));
    const QByteArray text = fileText(prefix, "userdef.reg");
    // The new file starts with Wine's header and the line naming the root its keys are relative
    // to. That is why the section header below reads "[Control Panel]" and not the full path.
    EXPECT_TRUE(text.startsWith(
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\.Default\n"));
    EXPECT_TRUE(text.contains("\n\n[Control Panel] "));
    // The file ends with the value line and a trailing newline.
    EXPECT_TRUE(text.endsWith("\"v\"=\"1\"\n"));
}

TEST(WineRegistry, WithoutAPrefixEverythingIsMissingAndWritesAreRefused)
{
    // With no prefix, reads report nothing, writes throw RegistryError, and the shell folders and
    // prefix directory are empty strings.
    auto env = Environment::openEmpty();
    Registry& reg = env->registry();
    EXPECT_FALSE(reg.keyExists(RegRoot::LocalMachine, QStringLiteral("Software")));
    EXPECT_TRUE(reg.subkeys(RegRoot::Users, QString()).isEmpty());
    EXPECT_TRUE(reg.values(RegRoot::CurrentUser, QStringLiteral("Environment")).isEmpty());
    EXPECT_THROW(
        reg.writeDword(RegRoot::CurrentUser, QStringLiteral("Software"), QStringLiteral("x"), 1),
        RegistryError);
    EXPECT_TRUE(env->shellFolders().windowsFolder().isEmpty());
    EXPECT_TRUE(env->shellFolders().specialFolder(Csidl::AppData).isEmpty());
    EXPECT_TRUE(env->prefixDir().isEmpty());
    // Opening a path that does not exist throws instead of falling back to an empty environment.
    EXPECT_THROW(Environment::open(QStringLiteral("/nonexistent/prefix")), std::runtime_error);
}

TEST(WineRegistry, WritesAreRefusedWhileTheWineserverRuns)
{
    const QString wineserver = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    // The test is skipped where no wineserver is on PATH.
    if (wineserver.isEmpty())
        GTEST_SKIP() << "wine is not installed";
    FixturePrefix prefix;
    auto env = prefix.open();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // WINEPREFIX points the server at the fixture prefix, and WINEDEBUG=-all silences its debug
    // output.
    environment.insert(QStringLiteral("WINEPREFIX"), prefix.path());
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    QProcess server;
    server.setProcessEnvironment(environment);
    // -f keeps wineserver in the foreground and -p keeps it running with no clients, so it holds
    // the prefix until killed.
    server.start(wineserver, {QStringLiteral("-f"), QStringLiteral("-p")});
    ASSERT_TRUE(server.waitForStarted());
    // The server takes its lock shortly after starting (slowly on a busy machine).
    bool refused = false;
    std::string message;
    QByteArray before;
    // Writes may succeed until the server takes its lock, so the test retries up to 600 times, 50
    // ms apart (about 30 s). `before` is refreshed just ahead of each attempt, so after a refusal
    // it holds the file as it was before the refused write.
    for (int attempt = 0; attempt < 600 && !refused; ++attempt) {
        before = fileText(prefix, "user.reg");
        try {
            env->registry().writeString(RegRoot::CurrentUser, QStringLiteral("Software\\T"),
                                        QStringLiteral("v%1").arg(attempt), QStringLiteral("1"));
            QThread::msleep(50);
        } catch (const RegistryError& error) {
            refused = true;
            message = error.what();
        }
    }
    // The file is captured while the server still runs.
    const QByteArray afterRefusal = fileText(prefix, "user.reg");
    QProcess kill;
    kill.setProcessEnvironment(environment);
    // The server is killed with -k, each wait bounded at 10 s, before any ASSERT can return early,
    // so a failing test does not leave a server behind.
    kill.start(wineserver, {QStringLiteral("-k")});
    kill.waitForFinished(10000);
    server.waitForFinished(10000);
    ASSERT_TRUE(refused);
    // The refusal message must name wineserver and contain "Close".
    EXPECT_NE(message.find("wineserver"), std::string::npos) << message;
    EXPECT_NE(message.find("Close"), std::string::npos) << message;
    EXPECT_EQ(afterRefusal, before);
    // Once the server is gone, writing works again.
    EXPECT_NO_THROW(env->registry().writeString(RegRoot::CurrentUser, QStringLiteral("Software\\T"),
                                                QStringLiteral("after"), QStringLiteral("1")));
}
