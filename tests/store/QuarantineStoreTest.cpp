/*
 * Tests QuarantineStore, which copies a threat file into a quarantine folder as a TZLBArc2 archive
 * named by an eight-letter id and records the id's VirusName, Path and DealTime as a section of an
 * index text kept as a member of the info.db archive. The fixture reaches files by Windows paths
 * through a PosixFileSystem whose C: drive is a temporary folder, and keeps pending restart
 * deletions in an in-memory value store. Restore writes content back and forgets the object,
 * Delete removes the object and its section, and QuarantineBatch splits copying (add) from
 * indexing (commit). Failures arrive as EQuarantine with fixed messages. The cases check that
 * damaged indexes, failed writes, links, pipes, clashing ids and parallel writers never lose,
 * duplicate or overwrite data.
 */
#include "store/QuarantineStore.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/Registry.h"
#include "platform/RestartActions.h"
#include "platform/posix/PosixFileSystem.h"
#include "store/EZLBArchive.h"
#include "store/QuarantineBatch.h"
#include "store/TExtIniFile.h"
#include "store/TZLBArc2.h"
#include "support/FixturePrefix.h"
#include "support/MemoryValueStore.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace veridon;
using namespace veridon::test;

namespace {

// Drive C: is a folder of the test; Z: is the host root, as in a Wine prefix.
QList<PosixFileSystem::Drive> drivesOf(const QString& driveC)
{
    return {{QLatin1Char('C'), QFileInfo(driveC).canonicalFilePath(), DriveType::Fixed},
            {QLatin1Char('Z'), QStringLiteral("/"), DriveType::Fixed}};
}

// Returns the EQuarantine message, or an empty string if the action completes; any other exception
// passes through.
template <typename F> QString failure(F&& action)
{
    try {
        action();
    } catch (const EQuarantine& e) {
        return e.message();
    }
    return {};
}

// Members are initialised in declaration order: dir exists before the drives and the program
// folder are made, and program is set before store uses folderOf(program).
class QuarantineTest : public ::testing::Test
{
protected:
    TempDir dir;
    PosixFileSystem files{drivesOf(dir.mkdir("c"))};
    test::MemoryValueStore registry;
    QString program = dir.mkdir("program");
    QuarantineStore store{QuarantineStore::folderOf(program), files, registry};

    // Writes the file under c/evil on the host and returns its C: spelling for the store.
    QString victim(const QString& name, const QByteArray& bytes)
    {
        dir.write("c/evil/" + name, bytes);
        return "C:\\evil\\" + name;
    }
    QString zone(const QString& name = {}) { return program + "/Quarantine Zone/" + name; }
    // Reopens info.db on each call, so the result reflects the latest commit; the "Info.db" member
    // is parsed as ini text.
    TExtIniFile index()
    {
        TZLBArc2 archive;
        archive.OpenArchive(zone("info.db"));
        TExtIniFile ini;
        ini.loadFromBytes(archive.ExtractToMemory("Info.db"));
        return ini;
    }
};

TEST_F(QuarantineTest, FirstQuarantineCreatesTheIndexAndTheObject)
{
    const QString path = victim("trojan.exe", QByteArray(5000, 'M'));
    const QString id = store.Quarantine(path, "Trojan.Test");
    ASSERT_EQ(id.size(), 8);
    for (QChar c : id)
        EXPECT_TRUE(c >= u'a' && c <= u'z');

    TZLBArc2 archive;
    archive.OpenArchive(zone("info.db"));
    ASSERT_EQ(archive.Count(), 1);
    EXPECT_EQ(archive.Entries(0).MemberName, "Info.db");
    const TExtIniFile ini = index();
    EXPECT_EQ(ini.sections(), QStringList{id});
    EXPECT_EQ(ini.readString(id, "VirusName"), "Trojan.Test");
    EXPECT_EQ(ini.readString(id, "Path"), path);
    EXPECT_TRUE(
        QDateTime::fromString(ini.readString(id, "DealTime"), "MM/dd/yyyy HH:mm:ss").isValid());

    TZLBArc2 object;
    object.OpenArchive(zone(id));
    ASSERT_EQ(object.Count(), 1);
    EXPECT_EQ(object.Entries(0).MemberName, id);
    // 5000 equal bytes compress well, so the member is stored compressed; a short incompressible
    // file is stored as it is.
    EXPECT_EQ(object.Entries(0).StorageMethod, ArchiveEntry::Compressed);
    EXPECT_EQ(object.ExtractToMemory(id), QByteArray(5000, 'M'));
    EXPECT_TRUE(QFile::exists(dir.file("c/evil/trojan.exe"))); // removal is remediation's job

    const auto list = store.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, id);
    EXPECT_EQ(list[0].virusName, "Trojan.Test");
    EXPECT_EQ(list[0].path, path);
}

TEST_F(QuarantineTest, SameFileTwiceGivesTwoObjects)
{
    const QString path = victim("a.dll", "MZ tiny");
    const QString first = store.Quarantine(path, "X");
    const QString second = store.Quarantine(path, "X");
    // Each quarantine gets its own id and section, even for the same path.
    EXPECT_NE(first, second);
    EXPECT_EQ(index().sections().size(), 2);
    EXPECT_TRUE(QFile::exists(zone(first)));
    EXPECT_TRUE(QFile::exists(zone(second)));
    // Incompressible content is stored as it is.
    TZLBArc2 object;
    object.OpenArchive(zone(first));
    EXPECT_EQ(object.Entries(0).StorageMethod, ArchiveEntry::Stored);
}

TEST_F(QuarantineTest, ClashingIdsAreDrawnAgain)
{
    const QString path = victim("a.exe", "payload");
    const QString taken = store.Quarantine(path, "First");
    dir.write("program/Quarantine Zone/aaaaaaaa", "someone else's object");
    // Offered in order: a name already used by a file in the folder, an id already in the index, a
    // name that leaves the folder, and finally "cccccccc", the only one accepted.
    QStringList draws{"aaaaaaaa", taken, "../../x", "cccccccc"};
    store.makeId = [&] { return draws.takeFirst(); };
    EXPECT_EQ(store.Quarantine(path, "Second"), "cccccccc");
    // The existing file under the rejected name is left untouched.
    EXPECT_EQ(readAll(zone("aaaaaaaa")), "someone else's object");
    EXPECT_EQ(index().readString(taken, "VirusName"), "First");
    EXPECT_EQ(index().readString("cccccccc", "VirusName"), "Second");
}

// Changes the process's default locale and puts the original back at the end; EXPECT failures do
// not return early, so the restore still runs.
TEST(QuarantineDealTime, IsFixedWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime time(QDate(2009, 3, 5), QTime(14, 7, 9));
    // 5 March 2009 comes out month first as "03/05/2009", with a 24-hour time.
    EXPECT_EQ(QuarantineStore::formatDealTime(time), "03/05/2009 14:07:09");
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(QuarantineStore::formatDealTime(time), "03/05/2009 14:07:09");
    QLocale::setDefault(before);
}

TEST_F(QuarantineTest, RestoreWritesOnlyTheChosenPathThenForgetsTheObject)
{
    const QString id = store.Quarantine(victim("x.exe", "original bytes"), "T");
    dir.mkdir("c/restored");
    store.Restore(id, "C:\\restored\\x.exe");
    EXPECT_EQ(readAll(dir.file("c/restored/x.exe")), "original bytes");
    // Nothing but the file itself: no temporary copy is left beside it.
    EXPECT_EQ(QDir(dir.file("c/restored"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"x.exe"});
    // A successful restore removes both the archive and the list entry.
    EXPECT_FALSE(QFile::exists(zone(id)));
    EXPECT_TRUE(store.List().empty());
}

TEST_F(QuarantineTest, FailedRestoreKeepsTheObject)
{
    const QString id = store.Quarantine(victim("x.exe", "bytes"), "T");
    // A missing target folder gives kRestoreFailed while the object and its entry stay.
    EXPECT_EQ(failure([&] { store.Restore(id, "C:\\no\\such\\folder\\x.exe"); }),
              QuarantineStore::kRestoreFailed);
    EXPECT_TRUE(QFile::exists(zone(id)));
    EXPECT_EQ(store.List().size(), 1u);
    // An id with no object fails the same way and creates no target file.
    EXPECT_EQ(failure([&] { store.Restore("nosuchid", "C:\\x.exe"); }),
              QuarantineStore::kRestoreFailed);
    EXPECT_FALSE(QFile::exists(dir.file("c/x.exe")));
    // An id is a name inside the quarantine folder, never a way out of it.
    dir.write("program/secret", "not an object");
    EXPECT_EQ(failure([&] { store.Restore("../secret", "C:\\x.exe"); }),
              QuarantineStore::kRestoreFailed);
    EXPECT_FALSE(QFile::exists(dir.file("c/x.exe")));
}

TEST_F(QuarantineTest, DeleteRemovesObjectAndSection)
{
    const QString keep = store.Quarantine(victim("a.exe", "a"), "A");
    const QString drop = store.Quarantine(victim("b.exe", "b"), "B");
    // An empty list means every step of the delete succeeded; problems come back as messages, as
    // with kObjectMissing below.
    EXPECT_TRUE(store.Delete(drop).isEmpty());
    EXPECT_FALSE(QFile::exists(zone(drop)));
    EXPECT_EQ(index().sections(), QStringList{keep});
}

TEST_F(QuarantineTest, DeleteOfALockedObjectMarksItForRestart)
{
    const QString id = store.Quarantine(victim("a.exe", "a"), "A");
    // A remover that always fails makes the object's file impossible to remove; Delete must still
    // succeed, drop the section and leave a pending deletion in the registry.
    store.removeFile = [](const QString&) { return false; };
    EXPECT_TRUE(store.Delete(id).isEmpty());
    EXPECT_TRUE(index().sections().isEmpty());
    const auto pending =
        registry.value(RegRoot::LocalMachine, QString::fromUtf16(kSessionManagerKey),
                       QString::fromUtf16(kPendingRenames));
    ASSERT_TRUE(pending.has_value());
    const QStringList pairs = pending->toMultiString();
    ASSERT_GE(pairs.size(), 1);
    // The object is named by its NT path through drive Z:, since the program folder lies outside
    // drive C:.
    EXPECT_TRUE(pairs[0].endsWith("\\Quarantine Zone\\" + id)) << pairs[0].toStdString();
    EXPECT_TRUE(pairs[0].startsWith("\\??\\Z:\\"));
    EXPECT_TRUE(pairs.size() == 1 || pairs[1].isEmpty()); // "" after the name: delete
}

TEST_F(QuarantineTest, DeleteReportsAMissingObjectAndABrokenIndex)
{
    const QString id = store.Quarantine(victim("a.exe", "a"), "A");
    // With the archive already gone, Delete reports kObjectMissing yet still removes the section.
    QFile::remove(zone(id));
    EXPECT_EQ(store.Delete(id), QStringList{QuarantineStore::kObjectMissing});
    EXPECT_TRUE(index().sections().isEmpty());

    QFile::remove(zone("info.db"));
    TZLBArc2 broken;
    // A well-formed archive whose only member is not the index text counts as a broken index,
    // reported even for an id that does not exist.
    broken.CreateArchive(zone("info.db"));
    QByteArray other("x");
    QBuffer source(&other);
    source.open(QIODevice::ReadOnly);
    broken.AddFromStream("other.txt", source, false);
    EXPECT_EQ(failure([&] { store.Delete("abcdefgh"); }), QuarantineStore::kBrokenIndex);
}

TEST_F(QuarantineTest, StartupIndexAndFolderSpellings)
{
    // On Linux a backslash spelling of a host path is the same folder.
    QuarantineStore start(program + "\\Quarantine Zone\\", files, registry);
    // The path uses backslashes and a trailing separator; the index it creates holds a single
    // empty member named "info.db" in lower case.
    start.ensureIndex();
    TZLBArc2 archive;
    archive.OpenArchive(zone("info.db"));
    ASSERT_EQ(archive.Count(), 1);
    EXPECT_EQ(archive.Entries(0).MemberName, "info.db");
    EXPECT_EQ(archive.Entries(0).ContentSize, 0);
    EXPECT_TRUE(start.List().empty());
    // The empty "info.db" member is the index text from then on.
    const QString id = start.Quarantine(victim("a.exe", "a"), "A");
    archive.OpenArchive(zone("info.db"));
    // Still one member: the lower-case member is updated rather than a second index member being
    // added.
    EXPECT_EQ(archive.Count(), 1);
    EXPECT_EQ(start.List().size(), 1u);
    EXPECT_EQ(start.List()[0].id, id);
}

TEST_F(QuarantineTest, RefusesFilesOverItsLimit)
{
    // One byte over the limit, as a sparse file: nothing of it is read.
    const QString path = victim("huge.iso", "");
    // Resizing makes a sparse file one byte over the limit, so the size check must come before any
    // content is read.
    ASSERT_TRUE(
        QFile::resize(dir.file("c/evil/huge.iso"), qint64(QuarantineStore::kMaxObjectSize) + 1));
    EXPECT_TRUE(failure([&] {
                    store.Quarantine(path, "A");
                }).contains("larger than the quarantine's limit"));
    EXPECT_TRUE(store.List().empty());
    // The zone holds no files at all, not even info.db.
    EXPECT_EQ(QDir(zone()).entryList(QDir::Files), QStringList{});
}

TEST_F(QuarantineTest, NothingHappensWithoutAFolderOrAReadableFile)
{
    // An empty folder name turns quarantine off: it returns an empty id and creates nothing.
    QuarantineStore off(QString(), files, registry);
    EXPECT_EQ(off.Quarantine(victim("a.exe", "a"), "A"), "");
    EXPECT_FALSE(QFileInfo::exists(zone()));

    // A missing source fails with a message and leaves no index behind.
    EXPECT_FALSE(failure([&] { store.Quarantine("C:\\missing.exe", "A"); }).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(zone("info.db")));
}

TEST_F(QuarantineTest, NeverReadsThroughALinkOrFromAPipe)
{
    const QString secret = dir.write("outside/secret.txt", "not the threat's");
    dir.mkdir("c/evil");
    // A link to a file outside and a FIFO both have to be refused with a "Cannot read" message
    // rather than followed or read.
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(),
                        QFile::encodeName(dir.file("c/evil/link.exe")).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("c/evil/pipe.exe")).constData(), 0600), 0);
    for (const QString path : {"C:\\evil\\link.exe", "C:\\evil\\pipe.exe"})
        EXPECT_TRUE(failure([&] { store.Quarantine(path, "A"); }).startsWith("Cannot read"))
            << path.toStdString();
    EXPECT_TRUE(store.List().empty());
}

TEST_F(QuarantineTest, ADamagedIndexIsNeverReplacedAndNothingIsIndexed)
{
    TZLBArc2 valid;
    // One valid index archive is built first; the damaged cases are derived from its bytes.
    QByteArray text(
        "[keptkept]\r\nVirusName=Old\r\nPath=C:\\old.exe\r\nDealTime=01/02/2003 04:05:06\r\n");
    {
        valid.CreateArchive(dir.file("valid.db"));
        QBuffer source(&text);
        source.open(QIODevice::ReadOnly);
        valid.AddFromStream("Info.db", source, false);
    }
    const QByteArray whole = readAll(dir.file("valid.db"));
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray(300, 'x')},
        {"truncated", whole.left(whole.size() - 10)},
    };
    const QString path = victim("a.exe", "MZ payload");
    for (const auto& c : cases) {
        // Each case writes its own damaged bytes over info.db before the batch starts.
        dir.write("program/Quarantine Zone/info.db", c.bytes);
        QuarantineBatch batch(store);
        QFile content(dir.file("c/evil/a.exe"));
        std::unique_ptr<FolderHandle> folder = files.openFolder("C:\\evil");
        ASSERT_TRUE(folder);
        const std::unique_ptr<FileReader> reader = folder->openRead("a.exe");
        ASSERT_TRUE(reader);
        // add copies the content into a new object archive before anything is indexed.
        const QString id = batch.add(path, "A", *reader);
        EXPECT_TRUE(QFile::exists(zone(id))) << c.name; // the copy is made first
        // commit must throw kBrokenIndex with a cause, remove the copy it made and leave the
        // damaged index byte for byte as it was; a later single Quarantine must fail the same way.
        try {
            batch.commit();
            ADD_FAILURE() << c.name << ": committed into a damaged index";
        } catch (const EQuarantine& e) {
            EXPECT_EQ(e.message(), QuarantineStore::kBrokenIndex) << c.name;
            EXPECT_FALSE(e.cause().isEmpty()) << c.name;
        }
        EXPECT_EQ(readAll(zone("info.db")), c.bytes) << c.name;
        EXPECT_FALSE(QFile::exists(zone(id))) << c.name; // no copy without a section
        EXPECT_EQ(failure([&] { store.Quarantine(path, "A"); }), QuarantineStore::kBrokenIndex)
            << c.name;
        EXPECT_EQ(readAll(zone("info.db")), c.bytes) << c.name;
    }
}

TEST_F(QuarantineTest, AFailedWriteLeavesNoCopyAndNoSection)
{
    // A file size limit makes the writes fail as a full disk does.
    QByteArray random(1 << 20, '\0');
    for (char& c : random)
        c = char(QRandomGenerator::global()->generate());
    const QString path = victim("big.exe", random);
    // The index is created first so its bytes can be compared after the failure.
    store.ensureIndex();
    const QByteArray indexBefore = readAll(zone("info.db"));
    struct rlimit before
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process; limit and handler are restored right after the call, before any check.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString failed = failure([&] { store.Quarantine(path, "A"); });
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(failed.isEmpty());
    EXPECT_EQ(readAll(zone("info.db")), indexBefore);
    const QStringList left = QDir(zone()).entryList(QDir::Files | QDir::Hidden);
    // Only the index and its lock file remain: no partial object is left.
    EXPECT_EQ(left, (QStringList{"info.db", "info.db.lock"}));
}

TEST_F(QuarantineTest, RemovalsRunningAtOnceLoseAndDoubleNothing)
{
    // Four threads with 25 files each, every thread using its own store over the same folder and
    // committing batches of five, so the index is rewritten many times concurrently.
    constexpr int kWriters = 4;
    constexpr int kFiles = 25;
    for (int w = 0; w < kWriters; ++w)
        for (int f = 0; f < kFiles; ++f)
            dir.write(QStringLiteral("c/w%1/f%2.exe").arg(w).arg(f),
                      QStringLiteral("%1-%2").arg(w).arg(f).toUtf8());
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            try {
                // Batches of five: every writer changes the index several times.
                QuarantineStore own(QuarantineStore::folderOf(program), files, registry);
                const std::unique_ptr<FolderHandle> folder =
                    files.openFolder(QStringLiteral("C:\\w%1").arg(w));
                for (int f = 0; f < kFiles; f += 5) {
                    QuarantineBatch batch(own);
                    for (int g = f; g < f + 5; ++g) {
                        const QString name = QStringLiteral("f%1.exe").arg(g);
                        const std::unique_ptr<FileReader> reader = folder->openRead(name);
                        batch.add(QStringLiteral("C:\\w%1\\").arg(w) + name, "T", *reader);
                    }
                    batch.commit();
                }
            } catch (const EQuarantine& e) {
                ADD_FAILURE() << "writer " << w << ": " << e.text().toStdString();
                ++failures;
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failures, 0);

    QStringList paths;
    QSet<QString> ids;
    for (const QuarantineEntry& entry : store.List()) {
        paths.append(entry.path);
        ids.insert(entry.id);
        TZLBArc2 object;
        object.OpenArchive(zone(entry.id));
        // For "C:\w2\f13.exe", mid(4) gives "2\f13.exe", the split gives "2" and "13.exe", and
        // chopped(4) leaves "13", so the content must be "2-13".
        const QStringList parts = entry.path.mid(4).split("\\f"); // "C:\wN\fM.exe"
        EXPECT_EQ(object.ExtractToMemory(entry.id),
                  QStringLiteral("%1-%2").arg(parts[0], parts[1].chopped(4)).toUtf8())
            << entry.path.toStdString();
    }
    paths.sort();
    QStringList expected;
    for (int w = 0; w < kWriters; ++w)
        for (int f = 0; f < kFiles; ++f)
            expected.append(QStringLiteral("C:\\w%1\\f%2.exe").arg(w).arg(f));
    expected.sort();
    EXPECT_EQ(paths, expected);
    // 100 distinct ids: no entry was lost or written twice.
    EXPECT_EQ(ids.size(), kWriters * kFiles);
}

TEST_F(QuarantineTest, AnIdTheIndexTookMeanwhileIsDrawnAgain)
{
    const QString first = victim("first.exe", "first");
    const QString second = victim("second.exe", "second");
    // The batch is created before any quarantine, while the index is still empty.
    QuarantineBatch late(store); // sees an empty index
    // Meanwhile another removal indexes "qqqqqqqq", whose archive then goes.
    QStringList draws{"qqqqqqqq", "qqqqqqqq", "rrrrrrrr"};
    store.makeId = [&] { return draws.takeFirst(); };
    EXPECT_EQ(store.Quarantine(first, "Other"), "qqqqqqqq");
    QFile::remove(zone("qqqqqqqq"));

    const std::unique_ptr<FolderHandle> folder = files.openFolder("C:\\evil");
    const std::unique_ptr<FileReader> reader = folder->openRead("second.exe");
    // With the archive removed, nothing in the folder shows the clash, so add takes "qqqqqqqq";
    // commit then finds it in the index and files the object under "rrrrrrrr".
    EXPECT_EQ(late.add(second, "Late", *reader), "qqqqqqqq");
    late.commit();
    EXPECT_EQ(index().readString("qqqqqqqq", "VirusName"), "Other");
    EXPECT_EQ(index().readString("rrrrrrrr", "VirusName"), "Late");
    EXPECT_EQ(index().readString("rrrrrrrr", "Path"), second);
    TZLBArc2 object;
    object.OpenArchive(zone("rrrrrrrr"));
    EXPECT_EQ(object.ExtractToMemory("rrrrrrrr"), "second");
}

TEST_F(QuarantineTest, RestoreNeverOverwritesUnlessAskedNorWritesThroughALink)
{
    const QString outside = dir.write("outside/target.txt", "the user's own");
    enum class Place
    {
        Free,
        File,
        FileOtherCase,
        LinkToFile,
        DanglingLink,
        Folder
    };
    // The replace flag allows overwriting a file or a link (the link itself, never its target) but
    // never a folder; a dangling link and a name differing only in case are refused.
    const struct
    {
        const char* name;
        Place place;
        bool replace;
        bool restored;
    } cases[] = {
        {"free name", Place::Free, false, true},
        {"existing file", Place::File, false, false},
        {"existing file, replaced", Place::File, true, true},
        {"same name in other case", Place::FileOtherCase, false, false},
        {"link to a file", Place::LinkToFile, false, false},
        {"link to a file, replaced", Place::LinkToFile, true, true},
        {"dangling link", Place::DanglingLink, false, false},
        {"folder", Place::Folder, true, false},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder: place times two plus the flag, so a replaced link is
        // "restore-9".
        const QString folder =
            dir.mkdir(QStringLiteral("c/restore-%1").arg(int(c.place) * 2 + c.replace));
        const QString target = folder + "/x.exe";
        const QByteArray target8 = QFile::encodeName(target);
        switch (c.place) {
        case Place::Free:
            break;
        case Place::File:
            dir.write(target.mid(dir.path().size() + 1), "present");
            break;
        case Place::FileOtherCase:
            // The host file system keeps "x.exe" and "X.EXE" apart, yet the test expects the
            // restore to be refused.
            dir.write(target.mid(dir.path().size() + 1).replace("x.exe", "X.EXE"), "present");
            break;
        case Place::LinkToFile:
            ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), target8.constData()), 0);
            break;
        case Place::DanglingLink:
            ASSERT_EQ(::symlink(QFile::encodeName(dir.file("outside/new.txt")).constData(),
                                target8.constData()),
                      0);
            break;
        case Place::Folder:
            dir.mkdir(target.mid(dir.path().size() + 1));
            break;
        }
        // A fresh object per case, because a successful restore removes it.
        const QString id = store.Quarantine(victim("x.exe", "quarantined bytes"), "T");
        // The target is passed back to the store in its C: spelling.
        const QString windows = files.toWindowsPath(folder) + "\\x.exe";
        try {
            store.Restore(id, windows, c.replace);
            EXPECT_TRUE(c.restored) << c.name;
        } catch (const EQuarantine& e) {
            EXPECT_FALSE(c.restored) << c.name << ": " << e.text().toStdString();
            EXPECT_EQ(e.message(), QuarantineStore::kRestoreFailed);
            EXPECT_FALSE(e.cause().isEmpty()) << c.name;
        }
        // Whatever happened, nothing was written through a link.
        EXPECT_EQ(readAll(outside), "the user's own") << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir.file("outside/new.txt"))) << c.name;
        if (c.restored) {
            // A restored target must be a plain file, with the link replaced rather than followed.
            EXPECT_FALSE(QFileInfo(target).isSymLink()) << c.name;
            EXPECT_EQ(readAll(target), "quarantined bytes") << c.name;
            EXPECT_FALSE(QFile::exists(zone(id))) << c.name;
            EXPECT_FALSE(index().sectionExists(id)) << c.name;
        } else {
            // A failed restore keeps both the object and its section.
            EXPECT_TRUE(QFile::exists(zone(id))) << c.name;
            EXPECT_TRUE(index().sectionExists(id)) << c.name;
            // Only a refused file keeps its old content checked; the others have no bytes of their
            // own.
            if (c.place == Place::File) {
                EXPECT_EQ(readAll(target), "present") << c.name;
            }
        }
        // No temporary file is left beside the target.
        for (const QString& left : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot))
            EXPECT_FALSE(left.endsWith(".part")) << c.name << ": " << left.toStdString();
    }
}

TEST_F(QuarantineTest, DeletingAnUnknownIdIsAnError)
{
    // Before anything was ever quarantined there is no folder either.
    EXPECT_EQ(failure([&] { store.Delete("zzzzzzzz"); }),
              QuarantineStore::kUnknownObject.arg("zzzzzzzz"));
    // The failed Delete must not create the quarantine folder.
    EXPECT_FALSE(QFile::exists(zone()));
    store.Quarantine(victim("a.exe", "a"), "A");
    const QByteArray before = readAll(zone("info.db"));
    // Names that exist in the folder but are not objects, and a name leading out of it, must all
    // be reported as unknown without touching the index.
    for (const QString id : {"zzzzzzzz", "../program", "info.db", "info.db.lock"}) {
        EXPECT_EQ(failure([&] { store.Delete(id); }), QuarantineStore::kUnknownObject.arg(id))
            << id.toStdString();
        EXPECT_EQ(readAll(zone("info.db")), before);
    }
    EXPECT_TRUE(QFile::exists(zone("info.db.lock")));
}

} // namespace

namespace {

// The same store over a real prefix layout: files through the prefix's drives,
// the restart list in its system.reg.
TEST(QuarantineInPrefix, QuarantinesRestoresAndMarksLockedObjectsInTheRegistry)
{
    // The prefix supplies drives and registry, so the store is built from the environment itself.
    FixturePrefix prefix;
    prefix.addStandardLayout();
    prefix.addFile("C:\\users\\ann\\Desktop\\eicar.com", "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR");
    TempDir own;
    const QString programDir = own.mkdir("program");
    {
        std::unique_ptr<Environment> environment = prefix.open();
        QuarantineStore store(QuarantineStore::folderOf(programDir), *environment);
        // The source path differs in letter case from the file written to the prefix, and
        // quarantine must still find it.
        const QString id =
            store.Quarantine("c:\\Users\\Ann\\desktop\\EICAR.COM", "EICAR-Test-File");
        store.Restore(id, "C:\\users\\ann\\restored.com");
        EXPECT_EQ(readAll(prefix.hostPath("C:\\users\\ann\\restored.com")),
                  "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR");

        const QString locked =
            store.Quarantine("C:\\users\\ann\\Desktop\\eicar.com", "EICAR-Test-File");
        // As in the unit tests, a remover that always fails makes the second object undeletable.
        store.removeFile = [](const QString&) { return false; };
        EXPECT_TRUE(store.Delete(locked).isEmpty());
        EXPECT_TRUE(store.List().empty());
    }
    // The first environment is destroyed at the closing brace; the pending deletion is read from a
    // reopened one, so it must have reached the prefix's files.
    std::unique_ptr<Environment> reopened = prefix.open();
    const auto pending =
        reopened->registry().value(RegRoot::LocalMachine, QString::fromUtf16(kSessionManagerKey),
                                   QString::fromUtf16(kPendingRenames));
    ASSERT_TRUE(pending.has_value());
    const QStringList names = pending->toMultiString();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_TRUE(names[0].startsWith("\\??\\Z:\\")) << names[0].toStdString();
    EXPECT_TRUE(names[0].contains("\\Quarantine Zone\\"));
}

} // namespace
