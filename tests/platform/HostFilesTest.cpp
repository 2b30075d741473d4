// Our own readers of the environment's files: only regular files, within a size
// bound, never blocking on a FIFO and never reading a device without end.
#include "platform/HostFiles.h"

#include "platform/posix/PrefixUrlCache.h"
#include "platform/posix/ProcProcessTable.h"
#include "support/FixturePrefix.h"
#include "support/HostileFiles.h"
#include "support/TempDir.h"
#include "support/UrlCacheWriter.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;

TEST(HostFiles, ReadsARegularFileWholeAndRefusesEverythingElseNamingIt)
{
    TempDir dir;
    const QString plain = dir.write("plain.txt", "some text");
    // The bound of 9 equals the file's length exactly and still returns the whole text.
    EXPECT_EQ(readHostFile(plain, 9), QByteArray("some text"));
    // Kernel files claim no size; they are read to their end within the bound.
    EXPECT_TRUE(readHostFile(QStringLiteral("/proc/self/stat"), 4096).contains(") "));
    // A bound of 3 cuts the kernel file to exactly 3 bytes instead of failing.
    EXPECT_EQ(readHostFile(QStringLiteral("/proc/self/stat"), 3).size(), 3);
    // The IfAny form turns a missing file into nullopt; the plain form throws HostFileError with
    // cause Missing and the path.
    EXPECT_EQ(readHostFileIfAny(dir.file("missing.txt"), 100), std::nullopt);
    try {
        readHostFile(dir.file("missing.txt"), 100);
        FAIL() << "a missing file must be reported";
    } catch (const HostFileError& e) {
        EXPECT_EQ(e.cause(), HostFileError::Cause::Missing);
        EXPECT_EQ(e.path(), dir.file("missing.txt"));
    }

    // Each kind of refusal is planted as a 2 MiB item (2 << 20 = 2,097,152 bytes) and read with a
    // 1 MiB bound (1 << 20 = 1,048,576), so size alone would also exceed the bound.
    for (const Refusal& refusal : kRefusals) {
        const QString path = dir.file(QStringLiteral("item"));
        plant(refusal.kind, path, 2 << 20);
        // runBounded reports whether the call finished and what it produced; going by the expected
        // strings, an exception shows up as "exception: " followed by its message.
        const BoundedRun run = runBounded([&] {
            readHostFile(path, 1 << 20);
            return QStringLiteral("read");
        });
        EXPECT_TRUE(run.finished) << nameOf(refusal.kind);
        EXPECT_TRUE(run.output.startsWith(
            QStringLiteral("exception: Cannot read %1: %2").arg(path, refusal.cause)))
            << nameOf(refusal.kind) << ": " << run.output.toStdString();
    }
}

TEST(HostFiles, OpensARegularFileForReadingInPlace)
{
    TempDir dir;
    const QString plain = dir.write("archive.bin", "0123456789");
    QFile file;
    // The file is left open for seeking and reading in place; the bound of 10 equals its size.
    openHostFile(file, plain, 10);
    ASSERT_TRUE(file.seek(4));
    EXPECT_EQ(file.read(3), QByteArray("456"));
    EXPECT_EQ(file.size(), 10);

    // With no writer, opening a FIFO for reading blocks, so the refusal must come before the open,
    // or the bounded run would not finish.
    const QString fifo = dir.file("fifo");
    plant(Hostile::Fifo, fifo);
    const BoundedRun run = runBounded([&] {
        QFile blocked;
        openHostFile(blocked, fifo, 10);
        return QStringLiteral("opened");
    });
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.output,
              QStringLiteral("exception: Cannot read %1: not a regular file").arg(fifo));
}

// The registry files are read when the environment opens: a hostile one ends the
// opening with a message naming it, at once and within bounded memory.
TEST(HostFiles, HostileRegistryFilesAreRefusedWhenTheEnvironmentOpens)
{
    // Each of the three registry files meets each kind of refusal in a fresh prefix, so exactly
    // one file is hostile per run.
    for (const char* name : {"system.reg", "user.reg", "userdef.reg"}) {
        for (const Refusal& refusal : kRefusals) {
            FixturePrefix prefix;
            const QString path = prefix.path() + QLatin1Char('/') + QLatin1String(name);
            // Real registries are a few MiB; a gigabyte is no registry.
            plant(refusal.kind, path, (qint64(1) << 30) + 1);
            const BoundedRun run = runBounded([&] {
                prefix.open();
                return QStringLiteral("opened");
            });
            EXPECT_TRUE(run.finished) << name << " as " << nameOf(refusal.kind);
            EXPECT_TRUE(run.output.startsWith(
                QStringLiteral("exception: Cannot read %1: %2").arg(path, refusal.cause)))
                << name << " as " << nameOf(refusal.kind) << ": " << run.output.toStdString();
        }
    }
}

TEST(HostFiles, HostileUrlCacheFilesAreSkippedWithoutBlocking)
{
    for (const Hostile kind : {Hostile::Fifo, Hostile::EndlessLink}) {
        TempDir dir;
        const QString cookies = dir.mkdir("INetCookies");
        const QString content = dir.mkdir("Content.IE5");
        CacheIndexPlan plan;
        plan.records = {{"http://example.org/", {}, 0x1, 0, -1}};
        dir.write("Content.IE5/index.dat", writeCacheIndex(plan).bytes);
        // Only the cookie index and one content file are hostile; the good index in Content.IE5
        // must still yield its record.
        plant(kind, cookies + QStringLiteral("/index.dat"));
        plant(kind, content + QStringLiteral("/AAAA1111.txt"));
        const BoundedRun run = runBounded([&] {
            ProcProcessTable processes;
            // The cache is given a callback listing the two containers, a callback returning "ann"
            // and the process table.
            PrefixUrlCache cache(
                [&] {
                    return std::vector<UrlCacheContainer>{
                        {QStringLiteral("C:\\cache"), content, false},
                        {QStringLiteral("C:\\cookies"), cookies, true}};
                },
                [] { return QStringLiteral("ann"); }, &processes);
            QStringList urls;
            for (const UrlCacheEntry& entry : cache.entries())
                urls.append(entry.sourceUrl);
            return urls.join(QLatin1Char(' '));
        });
        EXPECT_TRUE(run.finished) << nameOf(kind);
        // Exactly the single URL comes out: the hostile files neither block nor add entries.
        EXPECT_EQ(run.output, QStringLiteral("http://example.org/")) << nameOf(kind);
    }
}
