/*
 * Drives PrefixUrlCache over index.dat files built by writeCacheIndex in a temporary prefix, and
 * drives the UrlCacheIndex parser over damaged bytes. Each test builds a Fixture whose two
 * containers map Windows folder names onto host folders. It then writes an index or cookie files
 * into them and checks entries() and deleteEntry(). Deletion is checked on disk, in the cache
 * files and the bytes of the rewritten index, and through a later entries() call on the same
 * cache. Index contents come from the environment, so several tests feed links, pipes and corrupt
 * offsets and expect the cache to stay inside its own folders.
 */
#include "platform/UrlCacheIndex.h"
#include "platform/posix/PrefixUrlCache.h"
#include "platform/posix/ProcProcessTable.h"
#include "support/QtPrinting.h"
#include "support/TempDir.h"
#include "support/UrlCacheWriter.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using namespace veridon::test;

namespace {

// Windows-side folder of the cookie container; the localFile of a cookie entry is this text joined
// to the file name with a backslash, as entries[2] shows.
const QString kCookies = "C:\\users\\ann\\AppData\\Local\\Microsoft\\Windows\\INetCookies";
const QString kContent =
    "C:\\users\\ann\\AppData\\Local\\Microsoft\\Windows\\INetCache\\Content.IE5";

// Two cookie records with sizes 75 and 146; the deletion test expects 146 to remain once the first
// is gone.
CacheIndexPlan cookieIndex()
{
    CacheIndexPlan plan;
    // Record fields as used here: URL, file name, flags and size; other plans add a subfolder
    // index, where -1 means none.
    plan.records = {{"Cookie:ann@www.tracker.example/", "GQU4JC5H.txt", 0x00100000, 75},
                    {"Cookie:ann@ads.example.com/path/", "NAABJC5H.txt", 0x00100000, 146}};
    return plan;
}

// Each test gets a fresh temporary tree, so indexes and files never carry over between cases.
struct Fixture
{
    TempDir dir;
    QString cookies = dir.mkdir("INetCookies");
    QString content = dir.mkdir("Content.IE5");
    ProcProcessTable processes;

    // Builds a new PrefixUrlCache on each call, over the same folders and process table.
    PrefixUrlCache cache()
    {
        return PrefixUrlCache(
            [this] {
                // Content comes first, so its entries are listed before the cookie ones; only the
                // cookie container carries the true flag.
                return std::vector<UrlCacheContainer>{{kContent, content, false},
                                                      {kCookies, cookies, true}};
            },
            [] { return QStringLiteral("ann"); }, &processes);
    }
};

} // namespace

TEST(UrlCache, ListsEntriesOfEveryContainer)
{
    Fixture f;
    f.dir.write("INetCookies/index.dat", writeCacheIndex(cookieIndex()).bytes);
    CacheIndexPlan content;
    content.windowsSignature = true;
    // Record subfolder indexes count into this list: index 1 picks ZZ99YY88, which is why
    // entries[0].localFile lands there.
    content.subfolders = {"AB12CD34", "ZZ99YY88"};
    content.records = {{"http://example.org/logo.png", "logo[1].png", 0x1, 4096, 1},
                       {"http://example.org/", {}, 0x1, 0, -1}};
    f.dir.write("Content.IE5/index.dat", writeCacheIndex(content).bytes);

    const auto entries = f.cache().entries();
    // Two records from each index, content container first.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].sourceUrl, "http://example.org/logo.png");
    EXPECT_EQ(entries[0].localFile, kContent + "\\ZZ99YY88\\logo[1].png");
    EXPECT_EQ(entries[0].size, 4096u);
    EXPECT_EQ(entries[1].localFile, "");
    EXPECT_EQ(entries[2].sourceUrl, "Cookie:ann@www.tracker.example/");
    EXPECT_EQ(entries[2].localFile, kCookies + "\\GQU4JC5H.txt");
    EXPECT_EQ(entries[2].type, UrlCacheType::Cookie);
    EXPECT_EQ(entries[3].size, 146u);
}

// The change must be the one WinINet itself makes, so Wine keeps reading the
// index: hash entry marked deleted, blocks freed, counters lowered.
TEST(UrlCache, DeletingRemovesTheFileAndTheRecord)
{
    Fixture f;
    const CacheIndexLayout layout = writeCacheIndex(cookieIndex());
    const QString index = f.dir.write("INetCookies/index.dat", layout.bytes);
    const QString first =
        f.dir.write("INetCookies/GQU4JC5H.txt", cookieFile({{"uid", "1", "www.tracker.example/"}}));
    const QString second = f.dir.write("INetCookies/NAABJC5H.txt", "x");

    PrefixUrlCache cache = f.cache();
    EXPECT_FALSE(cache.deleteEntry("cookie:ann@www.tracker.example/")); // exact match only
    ASSERT_TRUE(cache.deleteEntry("Cookie:ann@www.tracker.example/"));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));

    const QByteArray after = readAll(index);
    const QByteArray before = layout.bytes;
    // The first word of the hash entry becomes 1, while the second still holds the removed
    // record's offset.
    EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + layout.hashEntryOffsets[0]), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + layout.hashEntryOffsets[0] + 4),
              layout.recordOffsets[0]);
    // The word at 0x28 must drop by exactly 2 for this one record, matching the two blocks freed
    // below.
    EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + 0x28),
              qFromLittleEndian<quint32>(before.constData() + 0x28) - 2);
    // 146 is the size of the one record left.
    EXPECT_EQ(qFromLittleEndian<quint64>(after.constData() + 0x38), 146u);
    EXPECT_EQ(uchar(after[0x254]), uchar(before[0x254]) & ~0x03); // blocks 32 and 33

    // The same cache object reflects its own change.
    const auto entries = cache.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].sourceUrl, "Cookie:ann@ads.example.com/path/");
    // A second deletion of the same URL finds nothing.
    EXPECT_FALSE(cache.deleteEntry("Cookie:ann@www.tracker.example/"));
}

TEST(UrlCache, AnEntryCanBeNamedByItsLocalFile)
{
    Fixture f;
    f.dir.write("INetCookies/index.dat", writeCacheIndex(cookieIndex()).bytes);
    const QString cookie = f.dir.write("INetCookies/NAABJC5H.txt", "x");
    PrefixUrlCache cache = f.cache();
    // A local-file name matches without regard to case, in both the container path and the file
    // name, and removes record and file as a URL would.
    ASSERT_TRUE(cache.deleteEntry(kCookies.toUpper() + "\\naabjc5h.TXT"));
    EXPECT_FALSE(QFile::exists(cookie));
    ASSERT_EQ(cache.entries().size(), 1u);
    EXPECT_EQ(cache.entries()[0].sourceUrl, "Cookie:ann@www.tracker.example/");
}

// Each case points the record's file outside the content folder; deleteEntry must still report
// success and drop the record, yet leave the outside file in place.
TEST(UrlCache, DeletingAnEntryNeverDeletesOutsideTheCacheFolder)
{
    // The index is the environment's own: its names may point anywhere, and a
    // subfolder of the cache may be a link to somewhere else.
    const struct
    {
        const char* name;
        QString subfolder; // of the Content.IE5 container; empty: none
        QString fileName;
        bool subfolderIsLink;
    } cases[] = {
        {"climbing file name", {}, "../outside/victim.txt", false},
        {"climbing subfolder", "..", "outside/victim.txt", false},
        {"absolute file name", {}, "/victim.txt", false},
        {"subfolder that is a link", "LINKED00", "victim.txt", true},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The victim sits beside the container folders, so "../outside" taken from Content.IE5
        // reaches it.
        const QString victim = f.dir.write("outside/victim.txt", "keep");
        if (c.subfolderIsLink) {
            // Makes LINKED00 inside Content.IE5 a symbolic link to the outside folder, so the
            // record's path looks as if it stays in the tree.
            ASSERT_TRUE(QFile::link(f.dir.file("outside"), f.content + "/" + c.subfolder));
        }
        CacheIndexPlan plan;
        if (!c.subfolder.isEmpty())
            plan.subfolders = {c.subfolder};
        plan.records = {
            {"http://tracker.example/", c.fileName, 0x1, 4, c.subfolder.isEmpty() ? -1 : 0}};
        f.dir.write("Content.IE5/index.dat", writeCacheIndex(plan).bytes);

        PrefixUrlCache cache = f.cache();
        EXPECT_TRUE(cache.deleteEntry("http://tracker.example/")) << c.name;
        EXPECT_TRUE(QFile::exists(victim)) << c.name;
        EXPECT_TRUE(cache.entries().empty()) << c.name; // the record itself went
    }
}

// With no index.dat in the cookie folder, entries are read from the cookie files themselves.
TEST(UrlCache, WithoutAnIndexEntriesComeFromTheCookieFiles)
{
    Fixture f;
    f.dir.write("INetCookies/AAAA1111.txt",
                cookieFile({{"id", "zz", "ads.example.com/path/"},
                            {"second", "yy", "ads.example.com/path/"}}));
    // Not in cookie file form, so it yields no entry.
    f.dir.write("INetCookies/notes.txt", "just a note\n");
    PrefixUrlCache cache = f.cache();
    const auto entries = cache.entries();
    // Two cookies with the same path make a single entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].sourceUrl, "Cookie:ann@ads.example.com/path/");
    EXPECT_EQ(entries[0].localFile, kCookies + "\\AAAA1111.txt");
    EXPECT_EQ(entries[0].type, UrlCacheType::Cookie);
    // Deleting such an entry removes its file, and the entry goes with it since no index records
    // it.
    ASSERT_TRUE(cache.deleteEntry("Cookie:ann@ads.example.com/path/"));
    EXPECT_FALSE(QFile::exists(f.dir.file("INetCookies/AAAA1111.txt")));
    EXPECT_TRUE(cache.entries().empty());
}

// A FIFO as the cookie index and a link to /dev/zero as the content index must be passed over
// without blocking or endless reading. The cookie file is present yet entries stay empty: an index
// that exists but cannot be read also shuts out the cookie-file fallback.
TEST(UrlCache, APipeOrADeviceInPlaceOfAnIndexGivesNoEntries)
{
    Fixture f;
    const QByteArray index = QFile::encodeName(f.dir.file("INetCookies/index.dat"));
    ASSERT_EQ(::mkfifo(index.constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", f.dir.file("Content.IE5/index.dat")));
    f.dir.write("INetCookies/AAAA1111.txt", cookieFile({{"id", "zz", "ads.example.com/"}}));
    int unreadable = 0;
    EXPECT_TRUE(f.cache().entries(&unreadable).empty());
    EXPECT_EQ(unreadable, 2); // passed over, and said so
}

// While this test process holds the index open, deleteEntry refuses: it returns false, keeps the
// cookie file and leaves both records listed.
TEST(UrlCache, LeavesAnIndexAloneWhileAProcessHoldsIt)
{
    Fixture f;
    const QString index =
        f.dir.write("INetCookies/index.dat", writeCacheIndex(cookieIndex()).bytes);
    const QString cookie = f.dir.write("INetCookies/GQU4JC5H.txt", "x");
    QFile held(index);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    PrefixUrlCache cache = f.cache();
    EXPECT_FALSE(cache.deleteEntry("Cookie:ann@www.tracker.example/"));
    EXPECT_TRUE(QFile::exists(cookie));
    EXPECT_EQ(cache.entries().size(), 2u);
}

// Each case damages one field of a good two-record index; parse must still return an index and
// keep only the records that pass its bounds checks.
TEST(UrlCacheIndex, DamagedIndexesYieldOnlySoundRecords)
{
    const CacheIndexLayout layout = writeCacheIndex(cookieIndex());
    const quint32 r0 = layout.recordOffsets[0];
    struct Case
    {
        const char* name;
        std::function<void(QByteArray&)> damage;
        int expected;
    };
    // A record claiming a huge size is still kept, while a hash table offset outside the file
    // leaves zero records in an index that still parses.
    const std::vector<Case> cases = {
        {"hash table chained to itself",
         [](QByteArray& b) { qToLittleEndian<quint32>(0x4000, b.data() + 0x4008); }, 2},
        {"record offset outside the file",
         [&](QByteArray& b) {
             // Points the first hash entry's record offset far past the file's end, so only the
             // second record is left.
             qToLittleEndian<quint32>(0x7ffffff0, b.data() + layout.hashEntryOffsets[0] + 4);
         },
         1},
        {"URL offset outside the record",
         [&](QByteArray& b) { qToLittleEndian<quint32>(0xffffff00, b.data() + r0 + 0x34); }, 1},
        {"URL without terminator",
         [&](QByteArray& b) {
             // Sets the record's size word to 1 and fills r0+0x68 up to r0+0x80 with 'a', so the
             // URL has no terminator; that record is dropped.
             qToLittleEndian<quint32>(1, b.data() + r0 + 4);
             for (quint32 i = r0 + 0x68; i < r0 + 0x80; ++i)
                 b[i] = 'a';
         },
         1},
        {"record claims huge size",
         [&](QByteArray& b) { qToLittleEndian<quint32>(0xffffffff, b.data() + r0 + 4); }, 2},
        {"hash table size beyond the file",
         [](QByteArray& b) { qToLittleEndian<quint32>(0xffffffff, b.data() + 0x4004); }, 2},
        {"hash table offset outside",
         [](QByteArray& b) { qToLittleEndian<quint32>(0xfffffff0, b.data() + 0x20); }, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from an undamaged copy of the same layout.
        QByteArray bytes = layout.bytes;
        c.damage(bytes);
        const auto index = UrlCacheIndex::parse(bytes);
        ASSERT_TRUE(index) << c.name;
        EXPECT_EQ(int(index->records().size()), c.expected) << c.name;
    }
    EXPECT_FALSE(UrlCacheIndex::parse("WINE URLCache Ver 0.2012001")); // header cut short
    // A buffer of 0x8000 bytes with no signature is refused outright, unlike the damaged ones
    // above that still parse.
    EXPECT_FALSE(UrlCacheIndex::parse(QByteArray(0x8000, 'x')));
}
