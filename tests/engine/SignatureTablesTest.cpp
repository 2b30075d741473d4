/*
 * Tests the readers of definition tables. decodeLines splits raw bytes into lines; HashTable
 * parses name, digest and location lines and finds digests by bisection; BytePatternTable and
 * VersionTable parse their comma-separated fields. SignatureSets loads each archive member through
 * a reader callback. HashTable is checked against bisect, a plain bisection written here, on
 * tables with repeated, short and misplaced keys. Its answers, including which of equal keys
 * answers and which keys are missed, must match that reference exactly.
 */
#include "engine/signatures/BytePatternTable.h"
#include "engine/signatures/HashTable.h"
#include "engine/signatures/SignatureSets.h"
#include "engine/signatures/SignatureText.h"
#include "engine/signatures/VersionTable.h"
#include "store/TextCodec.h"
#include "support/QtPrinting.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace veridon;

namespace {

// Builds a table from text given as raw bytes, the form that load takes.
HashTable hashTable(const char* text)
{
    HashTable table;
    table.load(QByteArray(text));
    return table;
}

TEST(SignatureText, SplitsAtEveryKindOfLineEnd)
{
    EXPECT_EQ(decodeLines("a\r\nb\rc\nd\n"), QStringList({"a", "b", "c", "d"}));
    // Consecutive line ends give an empty line, but a final line end adds none.
    EXPECT_EQ(decodeLines("a\n\nb"), QStringList({"a", "", "b"}));
    EXPECT_EQ(decodeLines(""), QStringList());
    // Windows-1252 without a mark, UTF-16 with one.
    EXPECT_EQ(decodeLines("caf\xE9"), QStringList({QString::fromUtf8("caf\xC3\xA9")}));
    // The explicit length of 8 keeps the NUL bytes; FF FE at the start marks UTF-16 little-endian,
    // which decodes to "a" and "b".
    EXPECT_EQ(decodeLines(QByteArray("\xFF\xFE"
                                     "a\0\n\0b\0",
                                     8)),
              QStringList({"a", "b"}));
}

TEST(HashTable, ParsesNameDigestAndLocation)
{
    const HashTable table = hashTable(" Trojan.A ,0cc175b9c0f1b6a831c399e269772661\n"
                                      "Adware.B,  92EB5FFEE6AE2FEC3AD71C777531578F , %SYSDIR% \n"
                                      "no comma at all\n");
    ASSERT_EQ(table.size(), 3);
    // A line without a location keeps its name untrimmed, while the three-field line trims both
    // name and location.
    EXPECT_EQ(table.threatName(0), " Trojan.A ");
    EXPECT_EQ(table.location(0), "");
    EXPECT_EQ(table.threatName(1), "Adware.B");
    EXPECT_EQ(table.location(1), "%SYSDIR%");
    // A line with no comma still counts as an entry, with an empty name.
    EXPECT_EQ(table.threatName(2), "");
}

TEST(HashTable, KeepsTheCaseOfNamesAndLocationsWhileFoldingDigests)
{
    // CR LF and lone CR end lines as LF does.
    const HashTable table = hashTable("spy.a,0cc175b9c0f1b6a831c399e269772661,%windir%\\temp\r\n"
                                      "spy.b,44d88612fea8a8f36de82e1278abb02f, c:\\x \r"
                                      "spy.c,92eb5ffee6ae2fec3ad71c777531578f");
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table.threatName(0), "spy.a");
    EXPECT_EQ(table.location(0), "%windir%\\temp");
    EXPECT_EQ(table.location(1), "c:\\x");
    // Digests are found whatever their case, though names and locations keep theirs.
    EXPECT_EQ(table.find("0CC175B9C0F1B6A831C399E269772661"), 0);
    EXPECT_EQ(table.find("92EB5FFEE6AE2FEC3AD71C777531578F"), 2);
}

TEST(HashTable, FindsByBisectionIgnoringCase)
{
    const HashTable table = hashTable("a,0cc175b9c0f1b6a831c399e269772661\n"
                                      "b,44d88612fea8a8f36de82e1278abb02f\n"
                                      "c,92eb5ffee6ae2fec3ad71c777531578f\n"
                                      "d,d41d8cd98f00b204e9800998ecf8427e\n");
    EXPECT_EQ(table.find("44d88612fea8a8f36de82e1278abb02f"), 1);
    EXPECT_EQ(table.find("44D88612FEA8A8F36DE82E1278ABB02F"), 1);
    EXPECT_EQ(table.find("d41d8cd98f00b204e9800998ecf8427e"), 3);
    EXPECT_EQ(table.find("0cc175b9c0f1b6a831c399e269772661"), 0);
    // A digest absent from the table, or any look-up in an empty table, gives -1.
    EXPECT_EQ(table.find("ffffffffffffffffffffffffffffffff"), -1);
    EXPECT_EQ(hashTable("").find("44d88612fea8a8f36de82e1278abb02f"), -1);
}

TEST(HashTable, KeysOfAnyLengthOrderAsTheirBytes)
{
    // Shorter and longer than eight characters, sharing their first eight,
    // and bytes above 0x7F, which order after every ASCII byte.
    const HashTable table = hashTable("a,0\n"
                                      "b,0000000\n"
                                      "c,00000000\n"
                                      "d,000000001\n"
                                      "e,0000000A\n"
                                      "f,aaaaaaaa\n"
                                      "g,AAAAAAAAB\n"
                                      "h,aaaaaaaac\n"
                                      "i,AAAAAAAA\xC3\xA9\n"
                                      "j,\xC3\xA9\n");
    // Probes differ in case from their lines, and several share their first eight characters with
    // another key, so the search must compare past them. "00", "000000000" and "AAAAAAAAA" fall
    // between keys and give -1.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},          {"0000000", 1},   {"00000000", 2},
        {"000000001", 3},  {"0000000a", 4},  {"AAAAAAAA", 5},
        {"aaaaaaaab", 6},  {"AAAAAAAAC", 7}, {"aaaaaaaa\xC3\xA9", 8},
        {"\xC3\xA9", 9},   {"00", -1},       {"000000000", -1},
        {"AAAAAAAAA", -1}, {"", -1}};
    for (const auto& [probe, index] : cases)
        EXPECT_EQ(table.find(probe), index) << probe;
}

TEST(HashTable, UnsortedLinesCanBeMissedAsTheTableOrderDecides)
{
    // The table is searched in file order; a line out of order is not found.
    const HashTable table = hashTable("a,ffffffffffffffffffffffffffffffff\n"
                                      "b,00000000000000000000000000000000\n"
                                      "c,11111111111111111111111111111111\n");
    // Of three lines, the middle one at index 1 compares below the probe, so the search moves to
    // index 2, also below, and stops; index 0 is never reached.
    EXPECT_EQ(table.find("ffffffffffffffffffffffffffffffff"), -1);
    EXPECT_EQ(table.find("11111111111111111111111111111111"), 2);
}

// Bisection as the definitions describe it, one entry at a time: which of equal
// keys answers, and which unsorted line is missed, follow from its path alone.
int bisect(const std::vector<std::string>& keys, const std::string& probe)
{
    int low = 0;
    int high = int(keys.size()) - 1;
    while (low <= high) {
        // The middle rounds down, so 0..3 gives 1. With equal keys, the first match met on this
        // path answers, which need not be the first of the run.
        const int middle = (low + high) / 2;
        const int order = keys[std::size_t(middle)].compare(probe);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

TEST(HashTable, LargeTablesAnswerAsPlainBisectionDoes)
{
    // Sizes around the levels the look-up keeps aside, with repeated digests,
    // short keys and a few lines out of order.
    for (const int size : {1, 2, 3, 511, 1023, 1024, 1025, 3000, 20000}) {
        std::vector<std::string> keys;
        // A fixed seed per size, advanced by a linear congruential step, makes every run build the
        // same keys.
        std::uint32_t seed = 12345u + std::uint32_t(size);
        const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        for (int i = 0; i < size; ++i) {
            char digits[40];
            std::snprintf(digits, sizeof digits, "%08X%08X%08X%08X", next(), next(), next(),
                          next());
            std::string key(digits);
            // Starting at index 5, every 97th key is cut to between 0 and 7 characters, and may
            // become empty.
            if (i % 97 == 5)
                key.resize(next() % 8); // shorter than the eight leading bytes
            keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        // Each key at an index of the form 7k+1 becomes a copy of the one before it, giving
        // adjacent duplicates.
        for (int i = 0; i + 1 < size; i += 7)
            keys[std::size_t(i + 1)] = keys[std::size_t(i)]; // the same digest twice
        // Swapping keys 50 apart, at indices 3, 404, 805 and so on, puts lines out of order in
        // tables of at least 54 entries.
        for (int i = 3; i + 50 < size; i += 401)
            std::swap(keys[std::size_t(i)], keys[std::size_t(i + 50)]);

        QByteArray text;
        for (const std::string& key : keys)
            text += "t," + QByteArray::fromStdString(key) + "\n";
        HashTable table;
        table.load(text);
        ASSERT_EQ(table.size(), size);
        for (const std::string& key : keys)
            ASSERT_EQ(table.find(key), bisect(keys, key)) << size << " " << key;
        // Fresh digests from the same generator must also give the same answers as the reference.
        for (int i = 0; i < 2000; ++i) {
            char digits[40];
            std::snprintf(digits, sizeof digits, "%08X%08X%08X%08X", next(), next(), next(),
                          next());
            ASSERT_EQ(table.find(digits), bisect(keys, digits)) << size << " " << digits;
        }
    }
}

TEST(BytePatternTable, DecodesDigitsAndSkipsUnusableLines)
{
    BytePatternTable table;
    table.load({"Full,64,4D5A9000", "Odd, 64 ,4D5A9,NV", "Wild,0,4D?A", "BadOffset,x1,4D5A",
                "NoBytes,10,", "Short,1", "Bad digit,0,4G5A"});
    // Of seven lines, three remain: Wild with its '?', BadOffset, NoBytes and Short are dropped,
    // while "Bad digit" is kept but marked not well formed.
    const auto& e = table.entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].offset, 64);
    EXPECT_EQ(e[0].digitCount, 8);
    EXPECT_EQ(e[0].bytes, QByteArray("\x4D\x5A\x90\x00", 4));
    EXPECT_FALSE(e[0].vendorless);
    // Five digits yield two bytes, leaving the odd trailing digit unused, and this line's fourth
    // field makes it vendorless.
    EXPECT_EQ(e[1].digitCount, 5);
    EXPECT_EQ(e[1].bytes, QByteArray("\x4D\x5A"));
    EXPECT_TRUE(e[1].vendorless);
    EXPECT_EQ(e[2].threatName, "Bad digit");
    EXPECT_FALSE(e[2].wellFormed);
}

TEST(VersionTable, TrimsFieldsAndTakesAnOptionalPublisher)
{
    VersionTable table;
    table.load({" Toolbar.X , 8 , BAD*BAR ", "Spy.Y,1,ACME,  Acme Corp  "});
    ASSERT_EQ(table.entries().size(), 2u);
    EXPECT_EQ(table.entries()[0].threatName, "Toolbar.X");
    EXPECT_EQ(table.entries()[0].index, "8");
    EXPECT_EQ(table.entries()[0].pattern, "BAD*BAR");
    // Without a fourth field the publisher is empty; with one, it is trimmed.
    EXPECT_EQ(table.entries()[0].publisher, "");
    EXPECT_EQ(table.entries()[1].publisher, "Acme Corp");
}

TEST(SignatureSets, DefinitionVersionIsTheLastCoreVerLine)
{
    // The last CoreVer line wins; a set without any such line yields "0".
    EXPECT_EQ(coreVersionOf({"[main]", "CoreVer= 1.0 ", "x", "CoreVer=2009.05.01"}), "2009.05.01");
    EXPECT_EQ(coreVersionOf({"Version=3"}), "0");
}

TEST(SignatureSets, LoadsEveryMemberAndJoinsCoreFirst)
{
    SignatureSets sets;
    QStringList asked;
    // The reader is called once per member of each archive, Core.def first, and returns each
    // member's text, so the loaded set reflects the Dda.db and Info.db texts given here.
    sets.load([&](const QString& archive, const QString& member) {
        asked.append(archive + QLatin1Char('/') + member);
        if (member == QLatin1String("Dda.db"))
            return QByteArray(archive == QLatin1String("Core.def") ? "core1\ncore2\n" : "add1\n");
        if (member == QLatin1String("Info.db"))
            return QByteArray("CoreVer=7\n");
        return QByteArray();
    });
    EXPECT_EQ(asked.size(),
              SignatureSets::kCoreMembers.size() + SignatureSets::kAdditionMembers.size());
    EXPECT_EQ(asked.first(), "Core.def/Hash.db");
    EXPECT_EQ(asked.last(), "Addition.def/Info.db");
    // joined returns the named member's lines from Core.def followed by those from Addition.def.
    EXPECT_EQ(sets.joined("Dda.db"), QStringList({"core1", "core2", "add1"}));
    EXPECT_EQ(sets.coreVersion(), "7");
}

TEST(SignatureSets, AMissingMemberEndsTheLoad)
{
    SignatureSets sets;
    // An exception the reader throws for one member leaves load as that same exception.
    EXPECT_THROW(sets.load([](const QString&, const QString& member) -> QByteArray {
        if (member == QLatin1String("Guid.db"))
            throw std::runtime_error("Guid.db not found in archive");
        return {};
    }),
                 std::runtime_error);
}

} // namespace
