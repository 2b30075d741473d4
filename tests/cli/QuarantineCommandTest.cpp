/*
 * Exercises the quarantine list, restore and delete subcommands against a quarantine folder built
 * with the store's own archive class. fillQuarantine writes an index archive whose Info.db member
 * holds one section per id, plus a separate archive, named by that id, that holds the object's
 * bytes. It deletes both first, so a test can refill the folder. scan runs the executable with
 * --program-dir pointing into the test folder and WINEPREFIX set to a path that does not exist. It
 * returns the exit code and both streams, decoded in the local 8-bit encoding.
 */
#include "store/TZLBArc2.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;

namespace {

struct ScanRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ScanRun scan(const TempDir& dir, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("WINEPREFIX", dir.file("no-prefix")); // only the host file system, as Z:
    process.setProcessEnvironment(environment);
    process.start(VERIDON_SCAN_EXE, QStringList{"--program-dir", dir.file("program")} + arguments);
    // A hang is only recorded as a failure; the exit code and output of the unfinished process are
    // still returned.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

void addMember(TZLBArc2& archive, const QString& name, QByteArray content)
{
    // QBuffer needs a pointer to a non-const array, so content is a local copy that stays alive
    // for the whole AddFromStream call.
    QBuffer source(&content);
    source.open(QIODevice::ReadOnly);
    archive.AddFromStream(name, source, false);
}

// A quarantine as the store writes it: an index and one object archive.
void fillQuarantine(const TempDir& dir)
{
    // The returned path is the folder the scanner opens as Quarantine Zone under the program
    // folder it is given.
    const QString zone = dir.mkdir("program/Quarantine Zone");
    // Removing the old files first lets a test refill the quarantine after a restore or delete,
    // with CreateArchive starting from a fresh path each time.
    QFile::remove(zone + "/info.db");
    QFile::remove(zone + "/qwertyui");
    TZLBArc2 index;
    index.CreateArchive(zone + "/info.db");
    // The section name is the id; VirusName, Path and DealTime are the fields that list prints,
    // and the id must match the object archive's file name.
    addMember(index, "Info.db",
              "[qwertyui]\r\nVirusName=EICAR-Test-File\r\nPath=C:\\users\\ann\\eicar.com\r\n"
              "DealTime=03/05/2009 14:07:09\r\n\r\n");
    TZLBArc2 object;
    object.CreateArchive(zone + "/qwertyui");
    // The object archive and its single member are both named by the id.
    addMember(object, "qwertyui", "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR");
}

TEST(QuarantineCommand, ListsRestoresAndDeletes)
{
    TempDir dir;
    fillQuarantine(dir);

    const ScanRun listed = scan(dir, {"quarantine", "list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains("qwertyui")) << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains("03/05/2009 14:07:09"));
    EXPECT_TRUE(listed.out.contains("EICAR-Test-File"));
    EXPECT_TRUE(listed.out.contains("C:\\users\\ann\\eicar.com"));

    const QString target = dir.file("restored.com");
    // A restore writes the object's bytes to the target, then removes its archive and its index
    // entry.
    const ScanRun restored = scan(dir, {"quarantine", "restore", "qwertyui", target});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(readAll(target), "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR");
    EXPECT_FALSE(QFile::exists(dir.file("program/Quarantine Zone/qwertyui")));
    EXPECT_FALSE(scan(dir, {"quarantine", "list"}).out.contains("qwertyui"));
}

TEST(QuarantineCommand, DeleteAndFailures)
{
    TempDir dir;
    fillQuarantine(dir);
    const ScanRun deleted = scan(dir, {"quarantine", "delete", "qwertyui"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file("program/Quarantine Zone/qwertyui")));

    // An id nobody knows is an error, in one line.
    const ScanRun again = scan(dir, {"quarantine", "delete", "qwertyui"});
    // Gives status 2, one stderr line naming the id, and nothing on stdout.
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_EQ(again.err.count('\n'), 1) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("qwertyui"));
    EXPECT_TRUE(again.out.isEmpty()) << again.out.toStdString();

    // A section whose archive has gone is still removed, with the notice.
    fillQuarantine(dir);
    QFile::remove(dir.file("program/Quarantine Zone/qwertyui"));
    const ScanRun orphan = scan(dir, {"quarantine", "delete", "qwertyui"});
    EXPECT_EQ(orphan.exitCode, 0);
    // The notice goes to stderr, but the status stays 0 because the index entry was still removed.
    EXPECT_TRUE(orphan.err.contains("Do not find the file in database!"));
    EXPECT_FALSE(scan(dir, {"quarantine", "list"}).out.contains("qwertyui"));

    // After that delete the id is gone, so a restore fails with the store's message and creates no
    // target file.
    const ScanRun restore = scan(dir, {"quarantine", "restore", "qwertyui", dir.file("x")});
    EXPECT_EQ(restore.exitCode, 2);
    EXPECT_TRUE(restore.err.contains(
        "Restore the object failed!You may need to restart or change the restore path!"));
    EXPECT_FALSE(QFile::exists(dir.file("x")));
    // A missing subcommand, and restore with an id but no target, are usage errors.
    EXPECT_EQ(scan(dir, {"quarantine"}).exitCode, 2);
    EXPECT_EQ(scan(dir, {"quarantine", "restore", "only-id"}).exitCode, 2);
}

TEST(QuarantineCommand, RestoreReplacesNothingUnlessForcedAndNeverWritesThroughALink)
{
    TempDir dir;
    const QString existing = dir.write("existing.com", "the user's file");
    const QString outside = dir.write("outside/target.txt", "the user's other file");
    const QString link = dir.file("link.com");
    ASSERT_TRUE(QFile::link(outside, link));
    const QString eicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR";

    // Without --force, both a regular file and a symbolic link at the target are refused. Each
    // pass refills the quarantine, so the kept entry and its archive can be checked afterwards.
    for (const QString& target : {existing, link}) {
        fillQuarantine(dir);
        const ScanRun refused = scan(dir, {"quarantine", "restore", "qwertyui", target});
        EXPECT_EQ(refused.exitCode, 2) << target.toStdString();
        EXPECT_EQ(refused.err.count('\n'), 1) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("already exists")) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("--force")) << refused.err.toStdString();
        EXPECT_TRUE(scan(dir, {"quarantine", "list"}).out.contains("qwertyui")); // still there
        EXPECT_TRUE(QFile::exists(dir.file("program/Quarantine Zone/qwertyui")));
    }
    EXPECT_EQ(readAll(existing), "the user's file");
    EXPECT_EQ(readAll(outside), "the user's other file");

    for (const QString& target : {existing, link}) {
        fillQuarantine(dir);
        // --force may come before the id; the forced restore replaces the target and uses up the
        // entry.
        const ScanRun forced = scan(dir, {"quarantine", "restore", "--force", "qwertyui", target});
        EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
        EXPECT_EQ(readAll(target), eicar.toUtf8());
        EXPECT_FALSE(scan(dir, {"quarantine", "list"}).out.contains("qwertyui"));
    }
    // The link itself was replaced; the file it pointed to is as it was.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(outside), "the user's other file");
}

TEST(QuarantineCommand, EmptyProgramFolderListsNothing)
{
    TempDir dir;
    // A program folder without any Quarantine Zone lists without error.
    dir.mkdir("program");
    const ScanRun listed = scan(dir, {"quarantine", "list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.count('\n'), 1); // the heading only
}

} // namespace
