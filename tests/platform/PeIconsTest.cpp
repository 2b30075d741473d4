/*
 * Checks how firstIcon picks one image from a PE file's icon groups, built with PeWriter's
 * helpers, aiming at a square of 48. The result is either the stored PNG itself or a single-image
 * ICO file whose 22-byte header precedes the bitmap. Damaged bitmaps in one entry are passed over
 * for the next good one, while a damaged group or resource tree gives no icon or only what is
 * really there. Truncations and random byte flips must never crash and must keep the icon within
 * kMaxIconSide and the output within the input plus its header.
 */
#include "platform/PeIcons.h"

#include "platform/ByteReader.h"
#include "support/PeWriter.h"

#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace veridon;
using namespace veridon::test;

namespace {

// Writes a little-endian 32-bit value at a byte offset; the damage cases use it on bitmap header
// fields at offsets 0, 4, 8 and 16.
void put32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Builds a PE holding one icon group with the given id and the entries listed.
PeLayout imageWith(const std::vector<IconEntry>& entries, std::uint32_t groupId = 1)
{
    PeDescription description;
    description.resources = iconResources(groupId, 1, entries);
    return writePe(description);
}

// The bitmap inside a one-image ICO file.
QByteArray bitmapOf(const PeIcon& icon)
{
    // 22 = a 6-byte ICONDIR plus one 16-byte directory entry; the bitmap follows.
    return icon.file.mid(22);
}

} // namespace

TEST(PeIcons, PicksTheImageThatBestFitsTheSquare)
{
    const QByteArray red16 = bitmapIconImage(16, 0xFFFF0000);
    const QByteArray green32 = bitmapIconImage(32, 0xFF00FF00);
    const QByteArray blue48 = bitmapIconImage(48, 0xFF0000FF);
    const QByteArray grey64 = bitmapIconImage(64, 0xFF808080);
    const QByteArray png48 = pngIconImage(48, 0xFF123456);
    const QByteArray png256 = pngIconImage(256, 0xFF654321);
    struct Case
    {
        const char* name;
        std::vector<IconEntry> entries;
        QByteArray expected;
        int side;
    };
    // Target 48: an exact size wins; failing that, the smallest larger one (64 beats 256); failing
    // that, the largest smaller one (32 beats 16).
    const Case cases[] = {
        {"exact size among others",
         {{16, 32, red16}, {48, 32, blue48}, {256, 32, png256}},
         blue48,
         48},
        {"no exact size: the smallest larger one",
         {{16, 32, red16}, {256, 32, png256}, {64, 32, grey64}},
         grey64,
         64},
        {"only smaller ones: the largest", {{32, 32, green32}, {16, 32, red16}}, green32, 32},
        {"a stored PNG of that size", {{16, 32, red16}, {48, 32, png48}}, png48, 48},
        // The group claims 48 for a 16-pixel image: the image's own header counts.
        {"the group's claim is not trusted", {{48, 32, red16}, {32, 32, green32}}, green32, 32},
    };
    for (const Case& c : cases) {
        const auto icon = firstIcon(bytesOf(imageWith(c.entries).bytes), 48);
        ASSERT_TRUE(icon) << c.name;
        EXPECT_EQ(icon->width, c.side) << c.name;
        EXPECT_EQ(icon->height, c.side) << c.name;
        // A PNG image begins with byte 0x89 followed by "PNG".
        if (c.expected.startsWith("\x89PNG")) {
            EXPECT_EQ(icon->format, PeIcon::Format::Png) << c.name;
            EXPECT_EQ(icon->file, c.expected) << c.name;
        } else {
            EXPECT_EQ(icon->format, PeIcon::Format::Ico) << c.name;
            EXPECT_EQ(bitmapOf(*icon), c.expected) << c.name;
            // ICONDIR: reserved 0, type 1, one image at offset 22.
            EXPECT_EQ(icon->file.left(6), QByteArray("\0\0\1\0\1\0", 6)) << c.name;
            // Offset 18 = 6 + 12, the image-offset field of the lone directory entry, which must
            // point just past the 22-byte header.
            EXPECT_EQ(qFromLittleEndian<std::uint32_t>(icon->file.constData() + 18), 22u);
        }
    }
}

TEST(PeIcons, TheFirstGroupIsUsedEvenWhenALaterOneFitsBetter)
{
    PeDescription description;
    description.resources = iconResources(7, 10, {{48, 32, bitmapIconImage(48, 0xFF0000FF)}});
    const std::vector<PeResource> first =
        iconResources(2, 20, {{16, 32, bitmapIconImage(16, 0xFFFF0000)}});
    // Group 7 (48 px) is listed before group 2 (16 px), yet the 16-px icon comes back, so the
    // chosen group does not follow the order given to writePe.
    description.resources.insert(description.resources.end(), first.begin(), first.end());
    const auto icon = firstIcon(bytesOf(writePe(description).bytes), 48);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 16);
}

TEST(PeIcons, NoIconWithoutAGroup)
{
    PeDescription description;
    description.version = versionWith({{"FileDescription", "Tool"}});
    EXPECT_FALSE(firstIcon(bytesOf(writePe(description).bytes), 48));
    // Neither a PE without a group, nor bytes that merely start with MZ, nor empty input gives an
    // icon.
    EXPECT_FALSE(firstIcon(bytesOf(QByteArray("MZ not a program")), 48));
    EXPECT_FALSE(firstIcon({}, 48));
}

// Damage to one entry passes over it and keeps the good one; damage to the
// group or the tree gives no icon; none crashes, hangs or allocates what a
// header claims.
TEST(PeIcons, DamagedEntriesArePassedOver)
{
    const QByteArray good32 = bitmapIconImage(32, 0xFF00FF00);
    struct Case
    {
        const char* name;
        std::function<void(QByteArray& bitmap)> damage;
    };
    // A DIB icon stores twice its height (colour rows plus mask rows), so 2 * 65535 means 65535
    // rows and 97 can't be halved.
    const std::vector<Case> cases = {
        {"width beyond any icon", [](QByteArray& b) { put32(b, 4, 0x7FFFFFFF); }},
        {"negative width", [](QByteArray& b) { put32(b, 4, 0xFFFFFFF0u); }},
        {"odd double height", [](QByteArray& b) { put32(b, 8, 97); }},
        {"height of 65535 rows", [](QByteArray& b) { put32(b, 8, 2 * 65535); }},
        {"compressed bits", [](QByteArray& b) { put32(b, 16, 1); }},
        {"bit count 7", [](QByteArray& b) { b[14] = 7; }},
        {"header size zero", [](QByteArray& b) { put32(b, 0, 0); }},
        {"header size beyond the data", [](QByteArray& b) { put32(b, 0, 0x7FFFFFFF); }},
        {"truncated colour bits", [](QByteArray& b) { b.truncate(40 + 48 * 48 * 2); }},
        {"missing mask", [](QByteArray& b) { b.chop(1); }},
        {"a PNG with a huge header",
         [](QByteArray& b) {
             b = pngIconImage(48, 0xFF0000FF);
             // Offset 16 is the IHDR width (8-byte signature, 4-byte length, 4-byte type), written
             // big-endian as PNG stores it.
             qToBigEndian<std::uint32_t>(100000, b.data() + 16);
         }},
        {"a PNG cut inside its header", [](QByteArray& b) { b = pngIconImage(48, 0).left(20); }},
    };
    for (const Case& c : cases) {
        QByteArray damaged = bitmapIconImage(48, 0xFF0000FF);
        c.damage(damaged);
        const auto icon =
            firstIcon(bytesOf(imageWith({{48, 32, damaged}, {32, 32, good32}}).bytes), 48);
        ASSERT_TRUE(icon) << c.name;
        // In every case the undamaged 32-px entry is the one returned.
        EXPECT_EQ(bitmapOf(*icon), good32) << c.name;
    }
}

TEST(PeIcons, DamagedGroupsAndTreesGiveNoIconOrOnlyWhatIsThere)
{
    const PeLayout pe = imageWith({{48, 32, bitmapIconImage(48, 0xFF0000FF)}});
    // The group's data is the last resource.
    const std::uint32_t group = pe.resourceDataOffsets.back();
    struct Case
    {
        const char* name;
        std::function<void(QByteArray&)> damage;
        bool iconLeft;
    };
    // The group directory has a reserved word at 0, a type at 2 and a count at 4; its 14-byte
    // entries start at 6, each with an icon id at offset 12.
    const std::vector<Case> cases = {
        {"group of type 2 (cursors)", [&](QByteArray& b) { b[group + 2] = 2; }, false},
        {"group reserved word set", [&](QByteArray& b) { b[group] = 1; }, false},
        {"group count far beyond its bytes",
         [&](QByteArray& b) { qToLittleEndian<std::uint16_t>(0xFFFF, b.data() + group + 4); },
         true},
        {"entry naming a missing icon",
         [&](QByteArray& b) { qToLittleEndian<std::uint16_t>(999, b.data() + group + 6 + 12); },
         false},
        {"icon data entry outside the file",
         [&](QByteArray& b) {
             // The data entries of the icon and the group come right before
             // the icon's data.
             put32(b, pe.resourceDataOffsets.front() - 32, 0x7FFFF000u);
         },
         false},
    };
    for (const Case& c : cases) {
        QByteArray bytes = pe.bytes;
        c.damage(bytes);
        EXPECT_EQ(bool(firstIcon(bytesOf(bytes), 48)), c.iconLeft) << c.name;
    }
}

TEST(PeIcons, EveryTruncationAndRandomDamageIsSafe)
{
    const PeLayout pe = imageWith(
        {{16, 32, bitmapIconImage(16, 0xFFFF0000)}, {48, 32, pngIconImage(48, 0xFF0000FF)}});
    for (qsizetype length = 0; length < pe.bytes.size(); length += 7)
        (void)firstIcon(bytesOf(pe.bytes.left(length)), 48);
    // A fixed seed makes every run flip the same bytes.
    std::mt19937 random(4321);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = pe.bytes;
        // One to eight bytes are overwritten, each at a random place within the resource section,
        // from resourceOffset to the end.
        for (int i = 0, flips = 1 + int(random() % 8); i < flips; ++i) {
            const auto at =
                qsizetype(pe.resourceOffset + random() % (bytes.size() - pe.resourceOffset));
            bytes[at] = char(random());
        }
        const auto icon = firstIcon(bytesOf(bytes), 48);
        if (icon) {
            EXPECT_LE(icon->width, kMaxIconSide);
            // An ICO result adds at most its 22-byte header to bytes taken from the input.
            EXPECT_LE(icon->file.size(), bytes.size() + 22);
        }
    }
}
