/*
 * Tests TScanCache, which keeps MD5 digests of files in the SQLite table cainfo, with each row
 * keyed by two hashes of the file's path, and tests the PathHash functions that make those keys.
 * Each test opens the cache over a fresh database file and asks for digests through GetDigest,
 * LookUp and Settle. It then reads the table back over a separate connection to see what was
 * written. Stores and forgets are queued rather than written at once: pendingCount shows the
 * queue, and Flush, a full batch or the cache's destruction writes it. A stored row answers a
 * later run only while the file's time matches. A changed definitions version keeps the digest but
 * queues a refresh of the row.
 */
#include "engine/files/PathHash.h"
#include "engine/files/TScanCache.h"
#include "platform/Environment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace veridon {
namespace {

using test::TempDir;

// One cainfo row as read back; addtType holds SQLite's typeof of addt, so a test can tell stored
// text from a stored number.
struct Row
{
    qint64 id = 0;
    qint64 id2 = 0;
    QString corever, addt, strf;
    QString addtType;
};

// Reads the table back through a connection of its own, as the next run would.
std::vector<Row> rowsOf(const QString& file)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "select id,id2,corever,addt,strf,typeof(addt) from cainfo "
                                 "order by id",
                                 -1, &s, nullptr),
              SQLITE_OK);
    std::vector<Row> rows;
    // Copies the column text into a QString at once, since the pointer sqlite3 returns is only
    // good until the next step.
    const auto text = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
    };
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), text(2), text(3),
                        text(4), text(5)});
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// Returns the stored CREATE statement of cainfo, or an empty string when the query yields no row.
QString createStatementOf(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "select sql from sqlite_master where name='cainfo'", -1, &s, nullptr);
    QString sql;
    if (sqlite3_step(s) == SQLITE_ROW)
        sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return sql;
}

// Its hashes are 3808062463 with FNV-1a and 29681052 with ELF, the id and id2 that a row stored
// for it carries.
const QString kPath = QStringLiteral("C:\\windows\\system32\\evil.dll");
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef");
// A fixed modification time; a row stores it as the decimal text 133000000000000000, and any other
// time, such as kTime + 1, misses.
constexpr std::uint64_t kTime = 133000000000000000ull;

class ScanCacheTest : public ::testing::Test
{
protected:
    // Each call builds a new cache over the same database file, standing for a new run; a previous
    // cache that has been destroyed has already flushed its queue.
    std::unique_ptr<TScanCache> open(const QString& version)
    {
        return std::make_unique<TScanCache>(database, version, environment->files());
    }
    // A digest request for kPath whose computation is counted.
    DigestCache::Digest digestOf(TScanCache& cache, std::uint64_t time = kTime,
                                 const QString& path = kPath)
    {
        // Counts each call of the compute function, so a test can tell a digest read from the
        // table from one computed again.
        return cache.GetDigest(path, time, [this] {
            ++computed;
            return kDigest;
        });
    }

    TempDir dir;
    QString database = dir.file(TScanCache::kFileName);
    std::unique_ptr<Environment> environment = Environment::openEmpty();
    int computed = 0;
};

TEST(PathHashTest, FnvAndElfOverUtf16CodeUnits)
{
    // An empty path leaves each hash at its starting value; under ELF a single character hashes to
    // its own code, 97 for 'a'.
    EXPECT_EQ(fnv1aPathHash(u""), 2166136261u);
    EXPECT_EQ(elfPathHash(u""), 0u);
    EXPECT_EQ(fnv1aPathHash(u"a"), 723832900u);
    EXPECT_EQ(elfPathHash(u"a"), 97u);
    EXPECT_EQ(fnv1aPathHash(kPath), 3808062463u);
    EXPECT_EQ(elfPathHash(kPath), 29681052u);
    // No case folding: another letter case is another key.
    EXPECT_EQ(fnv1aPathHash(u"c:\\windows\\system32\\evil.dll"), 1461504031u);
    EXPECT_EQ(elfPathHash(u"c:\\windows\\system32\\evil.dll"), 29549980u);
}

TEST(PathHashTest, KeysGoOnFromTheFolderAsOverTheWholePath)
{
    // One PathKeys object serves every path, and the paths switch folders, repeat, lack a folder
    // or end at a separator. Any state kept between calls must therefore give the same keys as
    // hashing the whole path afresh.
    PathKeys keys;
    for (const char16_t* path :
         {u"C:\\windows\\system32\\evil.dll", u"C:\\windows\\system32\\good.dll",
          u"C:\\windows\\evil.dll", u"C:\\windows\\system32\\evil.dll", u"no folder", u"C:\\", u"",
          u"\\", u"C:\\windows\\system32\\"}) {
        const PathKeys::Keys got = keys.of(path);
        EXPECT_EQ(got.id, fnv1aPathHash(path)) << QString::fromUtf16(path).toStdString();
        EXPECT_EQ(got.id2, elfPathHash(path)) << QString::fromUtf16(path).toStdString();
    }
}

TEST_F(ScanCacheTest, CreatesTheTableWithTheGivenStatement)
{
    // The temporary cache is destroyed at once; creating it is enough to make the table.
    open(QStringLiteral("1.0"));
    EXPECT_EQ(createStatementOf(database),
              QStringLiteral("CREATE TABLE cainfo (id integer primary key,id2 integer,corever "
                             "varchar(60),addt varchar(255),strf varchar(255))"));
    // A second open keeps the table.
    open(QStringLiteral("1.0"));
    EXPECT_EQ(rowsOf(database).size(), 0u);
}

TEST_F(ScanCacheTest, StoresOneRowPerFileAndAnswersTheNextRunFromIt)
{
    {
        auto cache = open(QStringLiteral("2026.12.01"));
        const DigestCache::Digest first = digestOf(*cache);
        EXPECT_EQ(first.md5, kDigest);
        EXPECT_FALSE(first.fromCache);
        EXPECT_EQ(computed, 1);
        // Queued, not yet written.
        EXPECT_EQ(cache->pendingCount(), 2);
        EXPECT_TRUE(rowsOf(database).empty());
    } // destroying flushes

    const std::vector<Row> rows = rowsOf(database);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 3808062463);
    EXPECT_EQ(rows[0].id2, 29681052);
    EXPECT_EQ(rows[0].corever, QStringLiteral("2026.12.01"));
    // The time is kept as decimal text rather than as an integer, which the typeof check confirms.
    EXPECT_EQ(rows[0].addt, QStringLiteral("133000000000000000"));
    EXPECT_EQ(rows[0].addtType, QStringLiteral("text"));
    EXPECT_EQ(rows[0].strf, kDigest);

    auto cache = open(QStringLiteral("2026.12.01"));
    const DigestCache::Digest again = digestOf(*cache);
    EXPECT_EQ(again.md5, kDigest);
    // Same path, same time and same version: the stored row answers, compute is not called again
    // and nothing is queued.
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(cache->pendingCount(), 0);
}

TEST_F(ScanCacheTest, NewDefinitionsKeepTheDigestAndRefreshTheVersion)
{
    // Writes a row under version "1"; destroying the temporary flushes it before version "2"
    // opens.
    open(QStringLiteral("1"))->GetDigest(kPath, kTime, [] { return kDigest; });
    auto cache = open(QStringLiteral("2"));
    const DigestCache::Digest digest = digestOf(*cache);
    EXPECT_EQ(digest.md5, kDigest);
    // The digest comes from the old row without computing, yet fromCache is false because the
    // row's version differs, and one statement is queued to refresh the row.
    EXPECT_FALSE(digest.fromCache);
    EXPECT_EQ(computed, 0);
    EXPECT_EQ(cache->pendingCount(), 1);
    cache->Flush();
    ASSERT_EQ(rowsOf(database).size(), 1u);
    EXPECT_EQ(rowsOf(database)[0].corever, QStringLiteral("2"));
    EXPECT_TRUE(digestOf(*cache).fromCache);
}

TEST_F(ScanCacheTest, LookUpOnlyReadsAndSettleQueuesWhatGetDigestWould)
{
    const auto compute = [this] {
        ++computed;
        return kDigest;
    };
    {
        auto cache = open(QStringLiteral("1"));
        // LookUp reads without queuing anything. Settle then takes the looked-up row, here none,
        // and acts as GetDigest would: it computes the digest and queues the two statements of a
        // new file.
        EXPECT_EQ(cache->LookUp(kPath, kTime), std::nullopt);
        EXPECT_EQ(cache->pendingCount(), 0);
        const DigestCache::Digest digest = cache->Settle(kPath, kTime, std::nullopt, compute);
        EXPECT_EQ(digest.md5, kDigest);
        EXPECT_FALSE(digest.fromCache);
        EXPECT_EQ(computed, 1);
        EXPECT_EQ(cache->pendingCount(), 2);
    }
    auto cache = open(QStringLiteral("2"));
    const std::optional<DigestCache::Row> row = cache->LookUp(kPath, kTime);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->md5, kDigest);
    // The row was written under version "1", so under "2" it is reported as not current.
    EXPECT_FALSE(row->currentVersion);
    // A look-up alone changes nothing: a file announced but never checked
    // keeps its old version.
    EXPECT_EQ(cache->pendingCount(), 0);
    EXPECT_EQ(cache->LookUp(kPath, kTime + 1), std::nullopt);

    // Settling a row of an old version reuses its digest, computing nothing and queuing one
    // refresh, as GetDigest did in the version test.
    const DigestCache::Digest settled = cache->Settle(kPath, kTime, row, compute);
    EXPECT_EQ(settled.md5, kDigest);
    EXPECT_FALSE(settled.fromCache);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(cache->pendingCount(), 1);
    cache->Flush();
    ASSERT_EQ(rowsOf(database).size(), 1u);
    EXPECT_EQ(rowsOf(database)[0].corever, QStringLiteral("2"));
    EXPECT_TRUE(cache->LookUp(kPath, kTime)->currentVersion);
}

// A run that looks up hundreds of files reads the table at once and answers
// the rest from memory: the same answers, except that a row in a form the cache
// does not write is hashed again rather than trusted.
TEST_F(ScanCacheTest, AManyFileRunAnswersFromTheTableReadAtOnce)
{
    constexpr int kFiles = 400;
    const auto pathOf = [](int i) { return kPath + QString::number(i); };
    const auto digestFor = [](int i) {
        // Each file gets a distinct digest: its number zero-padded to 32 characters, so 7 becomes
        // 31 zeros followed by 7.
        return QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0'));
    };
    {
        auto cache = open(QStringLiteral("1"));
        for (int i = 0; i < kFiles; ++i)
            cache->GetDigest(pathOf(i), kTime, [&] { return digestFor(i); });
    }
    // Rows another writer left: a digest in capitals, a time with a leading
    // zero, a second hash that is text.
    const QString capitals = kPath + QStringLiteral(".capitals");
    const QString zero = kPath + QStringLiteral(".zero");
    const QString textHash = kPath + QStringLiteral(".text");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
        const auto insert = [&](const QString& path, const QString& id2, const QString& addt,
                                const QString& strf) {
            // Rows are inserted by hand, past the cache; id is the FNV-1a hash of the path, so a
            // one-by-one look-up still finds such a row by its key.
            const QString sql = QStringLiteral("insert into cainfo values (%1,%2,'1','%3','%4');")
                                    .arg(fnv1aPathHash(path))
                                    .arg(id2, addt, strf);
            ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr),
                      SQLITE_OK);
        };
        insert(capitals, QString::number(elfPathHash(capitals)), QString::number(kTime),
               kDigest.toUpper());
        insert(zero, QString::number(elfPathHash(zero)), QLatin1Char('0') + QString::number(kTime),
               kDigest);
        // id2 is the text 'x' rather than a number, unlike what the cache writes.
        insert(textHash, QStringLiteral("'x'"), QString::number(kTime), kDigest);
        sqlite3_close(db);
    }

    auto cache = open(QStringLiteral("1"));
    // Asked one by one, the row in capitals answers as it stands.
    EXPECT_EQ(cache->LookUp(capitals, kTime)->md5, kDigest.toUpper());
    // Every answer comes from the first run's rows; a call of the compute function would return
    // "computed" and fail the check.
    for (int i = 0; i < kFiles; ++i) {
        const DigestCache::Digest digest =
            cache->GetDigest(pathOf(i), kTime, [&] { return QStringLiteral("computed"); });
        ASSERT_EQ(digest.md5, digestFor(i)) << i;
        ASSERT_TRUE(digest.fromCache) << i;
    }
    // By now from memory: the same files, other times and other names miss.
    EXPECT_EQ(cache->LookUp(pathOf(7), kTime + 1), std::nullopt);
    EXPECT_EQ(cache->LookUp(pathOf(7).toLower(), kTime), std::nullopt);
    // The capitals row that answered before now misses, as do the leading-zero and text-hash rows,
    // since only rows in the cache's own form are answered from memory.
    EXPECT_EQ(cache->LookUp(capitals, kTime), std::nullopt);
    EXPECT_EQ(cache->LookUp(zero, kTime), std::nullopt);
    EXPECT_EQ(cache->LookUp(textHash, kTime), std::nullopt);

    // What the run writes afterwards is looked up where it was written.
    digestOf(*cache, kTime + 1, pathOf(7));
    cache->Forget(pathOf(8));
    cache->Flush();
    const std::optional<DigestCache::Row> rewritten = cache->LookUp(pathOf(7), kTime + 1);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->md5, kDigest);
    EXPECT_EQ(cache->LookUp(pathOf(7), kTime), std::nullopt);
    EXPECT_EQ(cache->LookUp(pathOf(8), kTime), std::nullopt);
    // An untouched file still answers with the digest read from the table.
    EXPECT_EQ(cache->LookUp(pathOf(9), kTime)->md5, digestFor(9));
}

TEST_F(ScanCacheTest, NewDefinitionsAfterTheTableIsReadRefreshAsBefore)
{
    constexpr int kFiles = 300;
    const auto pathOf = [](int i) { return kPath + QString::number(i); };
    {
        auto cache = open(QStringLiteral("1"));
        for (int i = 0; i < kFiles; ++i)
            digestOf(*cache, kTime, pathOf(i));
    }
    // Every first-run row has version "1", so under "2" each call is a refresh: one queued
    // statement per file and no computation.
    auto cache = open(QStringLiteral("2"));
    for (int i = 0; i < kFiles; ++i)
        ASSERT_FALSE(digestOf(*cache, kTime, pathOf(i)).fromCache) << i;
    EXPECT_EQ(cache->pendingCount(), kFiles); // one refresh each
    cache->Flush();
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(digestOf(*cache, kTime, pathOf(i)).fromCache) << i;
    // computed stays at kFiles from the first run: neither the refreshes nor the answers after
    // Flush computed anything.
    EXPECT_EQ(computed, kFiles); // the first run's only
}

TEST_F(ScanCacheTest, AChangedFileIsHashedAgainAndItsRowReplaced)
{
    open(QStringLiteral("1"))->GetDigest(kPath, kTime, [] { return QStringLiteral("old"); });
    {
        auto cache = open(QStringLiteral("1"));
        // A newer time than the stored one makes the file count as changed. It is computed afresh,
        // and after destruction its single row holds the new digest and time.
        const DigestCache::Digest digest = digestOf(*cache, kTime + 1);
        EXPECT_EQ(digest.md5, kDigest);
        EXPECT_FALSE(digest.fromCache);
        EXPECT_EQ(computed, 1);
    }
    const std::vector<Row> rows = rowsOf(database);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strf, kDigest);
    EXPECT_EQ(rows[0].addt, QString::number(kTime + 1));
}

TEST_F(ScanCacheTest, SamePathTwiceInOneRunLeavesOneRow)
{
    auto cache = open(QStringLiteral("1"));
    digestOf(*cache);
    // The first store has not been written yet, so the second call finds no row and computes
    // again; after Flush the path still has one row, not two.
    EXPECT_FALSE(digestOf(*cache).fromCache); // the store is still pending
    EXPECT_EQ(computed, 2);
    cache->Flush();
    EXPECT_EQ(rowsOf(database).size(), 1u);
}

TEST_F(ScanCacheTest, LetterCaseMakesAnotherEntry)
{
    auto cache = open(QStringLiteral("1"));
    digestOf(*cache);
    // The lower-case path hashes to other keys, so it is stored as a separate row and answers from
    // cache on its own.
    digestOf(*cache, kTime, kPath.toLower());
    cache->Flush();
    EXPECT_EQ(rowsOf(database).size(), 2u);
    EXPECT_TRUE(digestOf(*cache, kTime, kPath.toLower()).fromCache);
}

TEST_F(ScanCacheTest, ForgetDropsTheRowAtTheNextFlush)
{
    auto cache = open(QStringLiteral("1"));
    digestOf(*cache);
    cache->Flush();
    // Forget only queues; the row stays in the table until the next Flush.
    cache->Forget(kPath);
    EXPECT_EQ(rowsOf(database).size(), 1u);
    cache->Flush();
    EXPECT_TRUE(rowsOf(database).empty());
    EXPECT_FALSE(digestOf(*cache).fromCache);
}

// A file detected in a run is forgotten at its end: a row stored for it in the
// same run is dropped before it is written, and its old row still goes.
TEST_F(ScanCacheTest, ForgettingAFileStoredInTheSameRunWritesNeitherRow)
{
    const QString other = kPath + QStringLiteral(".other");
    open(QStringLiteral("1"))->GetDigest(kPath, kTime, [] { return QStringLiteral("old"); });
    {
        auto cache = open(QStringLiteral("1"));
        digestOf(*cache, kTime + 1);    // changed: its old row forgotten, a new one stored
        digestOf(*cache, kTime, other); // new: stored
        // Four statements are queued: the changed file's forget of its old row and its new store,
        // and the new file's two statements.
        EXPECT_EQ(cache->pendingCount(), 4);
        cache->Forget(kPath);
        EXPECT_EQ(cache->pendingCount(), 3); // the store dropped, the forget kept
        cache->Forget(kPath);                // again: nothing left to drop, a forget queued
        EXPECT_EQ(cache->pendingCount(), 4);
    }
    const std::vector<Row> rows = rowsOf(database);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, fnv1aPathHash(other));
}

TEST_F(ScanCacheTest, WritesInBatchesOfTwoThousandStatements)
{
    auto cache = open(QStringLiteral("1"));
    for (int i = 0; i < 999; ++i)
        digestOf(*cache, kTime, kPath + QString::number(i));
    // Two statements per new file: 999 files leave 1998 queued and none written. The thousandth
    // file brings the queue to 2000, which is written at once, leaving 0 queued and 1000 rows.
    EXPECT_EQ(cache->pendingCount(), 1998);
    EXPECT_TRUE(rowsOf(database).empty());
    digestOf(*cache, kTime, kPath + QStringLiteral("last"));
    EXPECT_EQ(cache->pendingCount(), 0);
    EXPECT_EQ(rowsOf(database).size(), 1000u);
}

TEST_F(ScanCacheTest, AVersionWithQuotesIsStoredAsItStands)
{
    // Quotes, a semicolon and a comment marker in the version must come back unchanged and still
    // match on the next open.
    const QString version = QStringLiteral("1\"; drop table cainfo; --'");
    open(version)->GetDigest(kPath, kTime, [] { return kDigest; });
    const std::vector<Row> rows = rowsOf(database);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].corever, version);
    auto cache = open(version);
    EXPECT_TRUE(digestOf(*cache).fromCache);
}

TEST_F(ScanCacheTest, AFileThatIsNotThereIsHashedButNotKept)
{
    TempDir files;
    const QString missing =
        environment->files().toWindowsPath(files.file(QStringLiteral("gone.exe")));
    auto cache = open(QStringLiteral("1"));
    // GetDigest without a time looks up the file's time itself. A file that does not exist gets a
    // digest that is not marked cached, and nothing is queued for it.
    EXPECT_FALSE(cache->GetDigest(missing).fromCache);
    EXPECT_EQ(cache->pendingCount(), 0);
}

TEST_F(ScanCacheTest, ReadsTheFileAndItsTimeFromTheEnvironment)
{
    TempDir files;
    const QString file = environment->files().toWindowsPath(
        files.write(QStringLiteral("a.txt"), QByteArrayLiteral("abc")));
    auto cache = open(QStringLiteral("1"));
    const DigestCache::Digest digest = cache->GetDigest(file);
    // This is the MD5 of "abc", the file's contents.
    EXPECT_EQ(digest.md5, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    cache->Flush();
    ASSERT_EQ(rowsOf(database).size(), 1u);
    // The stored time is the lastWriteTime that the environment reports for the file.
    EXPECT_EQ(rowsOf(database)[0].addt,
              QString::number(environment->files().stat(file)->lastWriteTime));
    EXPECT_TRUE(cache->GetDigest(file).fromCache);
}

TEST_F(ScanCacheTest, TheFactoryOpensTheDatabaseOfTheProgramFolder)
{
    // The factory builds caches over kFileName in the given folder, the same file the fixture's
    // database names. Its temporary cache flushes on destruction, so the row is visible at once.
    const ScanCacheFactory factory = scanCacheIn(dir.path(), environment->files());
    factory(QStringLiteral("7"))->GetDigest(kPath, kTime, [] { return kDigest; });
    ASSERT_EQ(rowsOf(database).size(), 1u);
    EXPECT_EQ(rowsOf(database)[0].corever, QStringLiteral("7"));
}

} // namespace
} // namespace veridon
