// The store's readers of files (ini files, archives, the quarantine index) accept
// regular files only and name the cause of a refusal; its rewrites keep the
// owner, group and mode of what they replace.
#include "store/EZLBArchive.h"
#include "store/QuarantineStore.h"
#include "store/TExtIniFile.h"
#include "store/TZLBArc2.h"
#include "support/ArchiveFixture.h"
#include "support/FixturePrefix.h"
#include "support/HostileFiles.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veridon;
using namespace veridon::test;

namespace {

QByteArray archiveOf(const QByteArray& content)
{
    FixtureArchive fixture;
    fixture.members = {{.name = "Info.db", .content = content, .method = 0}};
    return buildArchive(fixture);
}

} // namespace

TEST(StoreFileSafety, IniFilesAreReadOnlyFromRegularFiles)
{
    TempDir dir;
    TExtIniFile ini;
    EXPECT_TRUE(ini.loadFromFile(dir.write("config.ini", "[Main]\r\nLanguage=English\r\n")));
    EXPECT_EQ(ini.readString("Main", "Language"), "English");
    // A missing file is not a refusal: loadFromFile returns false and leaves no sections instead
    // of throwing.
    EXPECT_FALSE(ini.loadFromFile(dir.file("missing.ini")));
    EXPECT_TRUE(ini.sections().isEmpty());

    for (const Refusal& refusal : kRefusals) {
        const QString path = dir.file("TW_Config.ini");
        // The planted size argument is 2^30 + 1 = 1073741825; the expected message depends only on
        // the refusal's cause.
        plant(refusal.kind, path, (qint64(1) << 30) + 1);
        // The lambda returns "loaded" only if loadFromFile did not throw, so that output fails the
        // startsWith check below.
        const BoundedRun run = runBounded([&] {
            TExtIniFile hostile;
            hostile.loadFromFile(path);
            return QStringLiteral("loaded");
        });
        EXPECT_TRUE(run.finished) << nameOf(refusal.kind);
        EXPECT_TRUE(run.output.startsWith(
            QStringLiteral("exception: Cannot read %1: %2").arg(path, refusal.cause)))
            << nameOf(refusal.kind) << ": " << run.output.toStdString();
    }
}

TEST(StoreFileSafety, ArchivesAndTheQuarantineIndexAreReadOnlyFromRegularFiles)
{
    for (const Refusal& refusal : kRefusals) {
        FixturePrefix prefix;
        TempDir own;
        // The index is the zone folder plus "info.db", so the archive reader and
        // QuarantineStore::List read the same planted file.
        const QString zone = QuarantineStore::folderOf(own.path());
        const QString index = zone + QStringLiteral("info.db");
        plant(refusal.kind, index, qint64(3) << 30);
        const BoundedRun run = runBounded([&] {
            TZLBArc2 archive;
            try {
                // The quarantine listing runs only after the archive refuses. An archive that
                // opens returns "opened", which splits into one part and fails the size check.
                archive.OpenArchive(index);
            } catch (const EZLBArchive& e) {
                QString messages = e.message();
                // The environment is opened inside the bounded run, so a stalled List is also
                // caught by the time bound.
                const std::unique_ptr<Environment> environment = prefix.open();
                try {
                    QuarantineStore(zone, *environment).List();
                } catch (const EQuarantine& q) {
                    messages += QStringLiteral(" | ") + q.message();
                }
                return messages;
            }
            return QStringLiteral("opened");
        });
        const QString expected = QStringLiteral("Cannot read %1: %2").arg(index, refusal.cause);
        EXPECT_TRUE(run.finished) << nameOf(refusal.kind);
        const QStringList messages = run.output.split(QStringLiteral(" | "));
        // Exactly two parts means both the archive and the store threw on the same file.
        ASSERT_EQ(messages.size(), 2) << run.output.toStdString();
        // The archive names the file and the cause; the quarantine store then
        // refuses its index with its own fixed text.
        EXPECT_TRUE(messages[0].startsWith(expected))
            << nameOf(refusal.kind) << ": " << messages[0].toStdString();
        EXPECT_EQ(messages[1], QStringLiteral("Quarantine data broken down!"));
    }
}

TEST(StoreFileSafety, ArchiveFailuresNameTheirCause)
{
    TempDir dir;
    // About 4000 bytes of filler make the member large enough that cutting the archive in half
    // lands inside its data, not in the tail.
    const QByteArray good = archiveOf(QByteArray(4000, 'x') + "[entry]\r\nPath=C:\\x\r\n");
    const struct
    {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"cut inside its tail", good.left(20),
         QStringLiteral("The archive is truncated: 20 bytes, less than its tail alone")},
        {"cut in half", good.left(good.size() / 2),
         QStringLiteral(
             "The archive is truncated or damaged: it does not end with an archive tail")},
        {"cut short of its last byte", good.left(good.size() - 1),
         QStringLiteral(
             "The archive is truncated or damaged: it does not end with an archive tail")},
        {"plain text", QByteArray(300, 'x'),
         QStringLiteral(
             "The archive is truncated or damaged: it does not end with an archive tail")},
    };
    for (const auto& c : cases) {
        const QString path = dir.write("Core.def", c.bytes);
        TZLBArc2 archive;
        try {
            archive.OpenArchive(path);
            // Reaching this line means a damaged archive opened, which fails the case.
            ADD_FAILURE() << c.what << " opened";
        } catch (const EZLBArchive& e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

TEST(StoreFileSafety, ARewrittenArchiveKeepsTheOwnerGroupAndModeOfTheOldOne)
{
    // Handing a file to another uid and gid needs privilege, so unprivileged runs skip the check.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    FixturePrefix prefix;
    prefix.addFile("C:\\evil.exe", "MZ evil");
    TempDir own;
    const QString zone = QuarantineStore::folderOf(own.path());
    const std::unique_ptr<Environment> environment = prefix.open();
    QuarantineStore store(zone, *environment);
    // The index must already exist before its owner and mode are set, so that Quarantine rewrites
    // a file rather than creating one.
    store.ensureIndex();
    const QString index = zone + QStringLiteral("info.db");
    // The ids 4321 and 8765 differ from root's 0. A rewrite that fell back to the process's own
    // ids would show up as 0.
    ASSERT_EQ(::chown(QFile::encodeName(index).constData(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(index).constData(), 0640), 0);

    store.Quarantine("C:\\evil.exe", "Trojan.Test");
    ASSERT_EQ(store.List().size(), 1u);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(index).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits of st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
