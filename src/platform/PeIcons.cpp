/*
 * Picks the best image of a PE executable's icon. firstIcon reads the first RT_GROUP_ICON resource
 * through PeImage and looks up each entry's id as an RT_ICON resource. iconOf turns those bytes
 * into a PeIcon, trying PNG first and then a plain bitmap, which bitmapIcon wraps into a one-image
 * ICO file. Sizes and depths come from the images' own headers and are bounded by kMaxIconSide.
 * fitsBetter ranks each candidate against the requested side, and an earlier image keeps its place
 * on a tie.
 */
#include "platform/PeIcons.h"

#include "platform/ByteReader.h"
#include "platform/PeImage.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace veridon {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
// GRPICONDIR is 6 bytes (reserved, type, count), and each GRPICONDIRENTRY is 14 bytes with the
// RT_ICON id in its last two bytes, at offset 12.
constexpr std::uint64_t kGroupHeaderSize = 6;
constexpr std::uint64_t kGroupEntrySize = 14;
// An ICONDIR of 6 bytes plus one 16-byte ICONDIRENTRY; the bitmap follows at this offset.
constexpr std::uint64_t kIcoHeaderSize = 6 + 16;
// Real groups hold a handful of sizes; a hostile count must not make each of
// thousands of entries search the icon directory.
constexpr std::uint64_t kMaxGroupEntries = 64;

// Sides are checked as 64-bit values, so a negative signed header field or a huge unsigned PNG
// width fails here before any conversion to int.
bool sideAllowed(std::int64_t side)
{
    return side >= 1 && side <= kMaxIconSide;
}

std::optional<PeIcon> pngIcon(std::span<const std::uint8_t> data)
{
    // The signature, then the IHDR chunk: length 13, type, width, height, bit depth.
    if (data.size() < 8 + 8 + 13 ||
        !std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin()))
        return std::nullopt;
    // Chunk lengths and sizes in PNG are big-endian, and the first chunk must be IHDR with exactly
    // 13 data bytes.
    const auto big32 = [&](std::size_t at) { return qFromBigEndian<std::uint32_t>(&data[at]); };
    if (big32(8) != 13 || std::memcmp(&data[12], "IHDR", 4) != 0)
        return std::nullopt;
    const std::uint32_t width = big32(16), height = big32(20);
    if (!sideAllowed(width) || !sideAllowed(height))
        return std::nullopt;
    PeIcon icon;
    icon.format = PeIcon::Format::Png;
    // The whole resource is kept as the PNG file; only the IHDR header has been checked.
    icon.file = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    icon.width = int(width);
    icon.height = int(height);
    // Every PNG is ranked as 32 bits, whatever IHDR's bit depth field holds.
    icon.bitCount = 32;
    return icon;
}

// An icon's bitmap: BITMAPINFOHEADER with twice the height (the colour bits,
// then the transparency mask), the palette, the colour bits, the mask.
std::optional<PeIcon> bitmapIcon(std::span<const std::uint8_t> data)
{
    const ByteReader reader(data);
    std::uint32_t headerSize = 0, compression = 0, coloursUsed = 0, rawWidth = 0, rawHeight = 0;
    std::uint16_t planes = 0, bitCount = 0;
    // Fields are read at fixed BITMAPINFOHEADER offsets. A header shorter than 40 bytes is
    // refused, while a longer one is accepted and skipped by its headerSize.
    if (!reader.u32(0, headerSize) || headerSize < kBitmapInfoHeaderSize ||
        !reader.u32(4, rawWidth) || !reader.u32(8, rawHeight) || !reader.u16(12, planes) ||
        !reader.u16(14, bitCount) || !reader.u32(16, compression) || !reader.u32(32, coloursUsed))
        return std::nullopt;
    // Both fields are signed in the header: going through int32 turns 0xFFFFFFF0 into -16, which
    // sideAllowed then rejects, so a negative height is refused.
    const auto width = std::int64_t(std::int32_t(rawWidth));
    const auto doubleHeight = std::int64_t(std::int32_t(rawHeight));
    // The stored height covers the colour rows and the mask rows, so it must be even; a stored 64
    // means a 32-pixel image.
    if (planes != 1 || compression != kBiRgb || doubleHeight % 2 != 0 || !sideAllowed(width) ||
        !sideAllowed(doubleHeight / 2))
        return std::nullopt;
    const std::int64_t height = doubleHeight / 2;
    std::uint64_t paletteEntries = 0;
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
        // A colour count of 0 means the full palette of 2^bitCount entries; 4 bits without a count
        // gives 16 entries, or 64 bytes, and a count above that is refused.
        paletteEntries = coloursUsed != 0 ? coloursUsed : (1u << bitCount);
        if (paletteEntries > (1u << bitCount))
            return std::nullopt;
        break;
    // Images of 24 and 32 bits carry no palette, and coloursUsed is ignored for them.
    case 24:
    case 32:
        break;
    default:
        return std::nullopt;
    }
    // Rows are padded to 32 bits: 32 pixels at 4 bits take (128+31)/32*4 = 16 bytes, and a 1-bit
    // mask row of 32 pixels takes 4 bytes.
    const auto stride = [](std::int64_t pixels, std::int64_t bits) {
        return std::uint64_t((pixels * bits + 31) / 32 * 4);
    };
    // For example, a 32x32, 4-bit image with a 40-byte header needs 40 + 64 + 16*32 + 4*32 = 744
    // bytes.
    const std::uint64_t needed = std::uint64_t(headerSize) + paletteEntries * 4 +
                                 stride(width, bitCount) * std::uint64_t(height) +
                                 stride(width, 1) * std::uint64_t(height);
    // Only the bytes the header accounts for are required and copied; any trailing bytes of the
    // resource are dropped.
    if (!reader.fits(0, needed))
        return std::nullopt;

    // A one-image ICO file: ICONDIR, one ICONDIRENTRY, the bitmap.
    QByteArray file(qsizetype(kIcoHeaderSize), '\0');
    // ICONDIR: reserved stays 0, type 1 at offset 2 marks an icon, and the image count of 1 sits
    // at offset 4.
    qToLittleEndian<std::uint16_t>(1, file.data() + 2);
    qToLittleEndian<std::uint16_t>(1, file.data() + 4);
    // ICO stores a side of 256 as 0 in its one-byte fields.
    file[6] = char(width == 256 ? 0 : width);
    file[7] = char(height == 256 ? 0 : height);
    // Planes go at offset 10, the bit count at 12, the image size at 14 and its offset at 18,
    // which is right after this 22-byte header; the colour count and reserved bytes stay zero.
    qToLittleEndian<std::uint16_t>(1, file.data() + 10);
    qToLittleEndian<std::uint16_t>(bitCount, file.data() + 12);
    qToLittleEndian<std::uint32_t>(std::uint32_t(needed), file.data() + 14);
    qToLittleEndian<std::uint32_t>(std::uint32_t(kIcoHeaderSize), file.data() + 18);
    file.append(reinterpret_cast<const char*>(data.data()), qsizetype(needed));

    PeIcon icon;
    icon.format = PeIcon::Format::Ico;
    icon.file = std::move(file);
    icon.width = int(width);
    icon.height = int(height);
    icon.bitCount = bitCount;
    return icon;
}

std::optional<PeIcon> iconOf(std::span<const std::uint8_t> data)
{
    // A PNG is recognised by its signature; any other data is tried as a bitmap.
    if (auto png = pngIcon(data))
        return png;
    return bitmapIcon(data);
}

// Whether `candidate` fits a square of `side` better than `best`.
bool fitsBetter(const PeIcon& candidate, const PeIcon& best, int side)
{
    const auto exact = [side](const PeIcon& icon) {
        return icon.width == side && icon.height == side;
    };
    // An exact square of the requested side beats every other size.
    if (exact(candidate) != exact(best))
        return exact(candidate);
    // Between two exact matches, the deeper colour wins.
    if (exact(candidate))
        return candidate.bitCount > best.bitCount;
    // Otherwise only widths count. An image at least side wide beats a narrower one; for side 32,
    // 48 beats 64 among larger ones and 24 beats 16 among smaller ones.
    const bool candidateLarger = candidate.width >= side;
    const bool bestLarger = best.width >= side;
    if (candidateLarger != bestLarger)
        return candidateLarger;
    if (candidate.width != best.width)
        return candidateLarger ? candidate.width < best.width : candidate.width > best.width;
    // At equal widths the deeper colour wins, and a full tie keeps best.
    return candidate.bitCount > best.bitCount;
}

} // namespace

std::optional<PeIcon> firstIcon(std::span<const std::uint8_t> image, int side)
{
    const PeImage pe(image);
    if (!pe.isValid())
        return std::nullopt;
    // Without an id, the first group entry is taken, whatever its name or id.
    const auto group = pe.resource(PeImage::kRtGroupIcon, std::nullopt);
    if (!group)
        return std::nullopt;
    const ByteReader reader(*group);
    std::uint16_t reserved = 1, type = 0, count = 0;
    // The group header must have reserved 0 and type 1, which marks icons rather than cursors.
    if (!reader.u16(0, reserved) || !reader.u16(2, type) || !reader.u16(4, count) ||
        reserved != 0 || type != 1)
        return std::nullopt;
    std::optional<PeIcon> best;
    // No more than kMaxGroupEntries entries are examined, however large count is.
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, kMaxGroupEntries); ++i) {
        std::uint16_t id = 0;
        // Entries beyond the resource's own bytes do not exist, whatever the count says.
        if (!reader.u16(kGroupHeaderSize + i * kGroupEntrySize + 12, id))
            break;
        // Each id is looked up exactly, with no fallback, so an id missing from the RT_ICON
        // directory is skipped.
        const auto data = pe.resource(PeImage::kRtIcon, id);
        if (!data)
            continue;
        std::optional<PeIcon> icon = iconOf(*data);
        // Only a strictly better image replaces best, so the earliest of equal candidates stays.
        if (icon && (!best || fitsBetter(*icon, *best, side)))
            best = std::move(icon);
    }
    return best;
}

} // namespace veridon
