/*
 * Tests a writer of XDG autostart desktop entries that maps a display name to a .desktop file in a
 * given directory. It covers writing the Exec line and reading it back through program(), removing
 * entries, and reading entries written by other programs. Where desktop-file-validate is
 * installed, a written entry must also pass it.
 */
#include "platform/posix/XdgAutostart.h"

#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace veridon;
using veridon::test::readAll;
using veridon::test::TempDir;

TEST(XdgAutostart, EntriesAreWrittenReadBackAndRemoved)
{
    TempDir dir;
    XdgAutostart autostart(dir.file(QStringLiteral("config/autostart")));
    const QString name = QStringLiteral("Teliq Veridon");
    // The file name is the display name in lower case with the space turned into a hyphen: "Teliq
    // Veridon" becomes teliq-veridon.desktop.
    EXPECT_EQ(autostart.entryPath(name),
              dir.file(QStringLiteral("config/autostart/teliq-veridon.desktop")));
    // With no entry, program() yields an empty optional-like result and remove() returns false.
    EXPECT_FALSE(autostart.program(name));
    EXPECT_FALSE(autostart.remove(name));

    // Program folders with every character the Exec line quotes or escapes.
    for (const char* program :
         {"/opt/teliq veridon/ORVELtray", "/home/ann/it's \"mine\"/ORVELtray",
          "/x/$HOME/`id`/ORVELtray", "/x/back\\slash/100%/ORVELtray", "/x/ünïcode/ORVELtray"}) {
        // Each awkward path must round-trip exactly through the quoting that setProgram writes and
        // program() undoes.
        autostart.setProgram(name, QString::fromUtf8(program));
        EXPECT_EQ(autostart.program(name), QString::fromUtf8(program)) << program;
    }
    autostart.setProgram(name, QStringLiteral("/x/a\\b\"c$d%e/ORVELtray"));
    // Inside the quoted argument, backslash, double quote and dollar each get a backslash. The
    // string escaping of the desktop format then doubles every backslash, and % becomes %%. So a\b
    // is written as a\\\\b and "c as \\"c.
    EXPECT_EQ(readAll(autostart.entryPath(name)),
              QByteArray("[Desktop Entry]\nType=Application\nName=Teliq Veridon\n"
                         "Exec=\"/x/a\\\\\\\\b\\\\\"c\\\\$d%%e/ORVELtray\"\n"
                         "X-GNOME-Autostart-enabled=true\n"));
    // A newline cannot be expressed in an Exec line, so setProgram throws.
    EXPECT_THROW(autostart.setProgram(name, QStringLiteral("/x/new\nline")), std::runtime_error);

    EXPECT_TRUE(autostart.remove(name));
    EXPECT_FALSE(autostart.program(name));
}

TEST(XdgAutostart, EntriesOfOtherHandsAreRead)
{
    TempDir dir;
    XdgAutostart autostart(dir.path());
    const QString name = QStringLiteral("Teliq Veridon");
    dir.write(QStringLiteral("teliq-veridon.desktop"),
              "# edited\n[Other Group]\nExec=/not/this\n[Desktop Entry]\nName=x\n"
              "Hidden=true\nExec = /opt/tv/ORVELtray --minimized\n");
    // Only the Exec key of the [Desktop Entry] group counts. Comments, other groups, spaces around
    // "=" and Hidden=true are passed over, and only the first word, the program, is returned.
    EXPECT_EQ(autostart.program(name), QStringLiteral("/opt/tv/ORVELtray"));
    dir.write(QStringLiteral("teliq-veridon.desktop"), "[Desktop Entry]\nName=x\n");
    EXPECT_EQ(autostart.program(name), QString()); // there, but starts nothing
}

// The desktop's own checker accepts the entry, where it is installed.
TEST(XdgAutostart, EntryPassesTheDesktopEntryValidator)
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    TempDir dir;
    XdgAutostart autostart(dir.path());
    autostart.setProgram(QStringLiteral("Teliq Veridon"),
                         QStringLiteral("/opt/it's \"x\"/$y/ORVELtray"));
    QProcess process;
    process.start(validator, {autostart.entryPath(QStringLiteral("Teliq Veridon"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}
