/*
 * Parses a PE image held in memory through ByteReader, whose reads report failure instead of
 * reading outside the bytes. The constructor checks the DOS and PE headers and reads the optional
 * header in its 32- or 64-bit form. It records where the data directories and section headers
 * start, cutting their counts to what the headers and the buffer hold. Every query gives nothing
 * for an image that failed to parse. directory() and rvaToOffset() feed resourceLeaf(), which
 * descends the type, name and language levels of the resource tree; authenticodeSignature() walks
 * the certificate table by file offset.
 */
#include "platform/PeImage.h"

#include <algorithm>

namespace veridon {
namespace {

constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kMagicPe32 = 0x10b;
constexpr std::uint16_t kMagicPe32Plus = 0x20b;
// These are indexes into the data directory array for the resource table and the certificate
// table.
constexpr unsigned kResourceDirectory = 2;
constexpr unsigned kSecurityDirectory = 4;
constexpr std::uint16_t kWinCertTypePkcsSignedData = 2;
// In a resource entry's target, this bit marks a subdirectory; in its name, it marks a string name
// rather than an id.
constexpr std::uint32_t kHighBit = 0x80000000u;

} // namespace

PeImage::PeImage(std::span<const std::uint8_t> bytes) : m_reader(bytes)
{
    std::uint16_t mz = 0;
    std::uint32_t peOffset = 0, signature = 0;
    // The value at offset 60 is e_lfanew, the file offset of the PE signature.
    if (!m_reader.u16(0, mz) || mz != 0x5A4D || !m_reader.u32(60, peOffset) ||
        !m_reader.u32(peOffset, signature) || signature != kPeSignature)
        return;
    // The COFF header follows the 4-byte signature: the section count is at +2, the optional
    // header size at +16 and the characteristics at +18.
    const std::uint64_t coff = std::uint64_t(peOffset) + 4;
    std::uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
    if (!m_reader.u16(coff + 2, sectionCount) || !m_reader.u16(coff + 16, optionalSize) ||
        !m_reader.u16(coff + 18, m_characteristics))
        return;
    const std::uint64_t optional = coff + 20;
    // The whole declared optional header must lie inside the buffer.
    if (!m_reader.fits(optional, optionalSize) || !m_reader.u16(optional, magic))
        return;
    std::uint32_t directoryCount = 0;
    // PE32 keeps a 32-bit image base at +28, the directory count at +92 and the directories from
    // +96. PE32+ widens the base to 64 bits at +24, which moves the count to +108 and the
    // directories to +112.
    if (magic == kMagicPe32) {
        std::uint32_t base = 0;
        if (!m_reader.u32(optional + 28, base) || !m_reader.u32(optional + 92, directoryCount))
            return;
        m_imageBase = base;
        m_directoriesOffset = optional + 96;
    } else if (magic == kMagicPe32Plus) {
        m_is64 = true;
        if (!m_reader.u64(optional + 24, m_imageBase) ||
            !m_reader.u32(optional + 108, directoryCount))
            return;
        m_directoriesOffset = optional + 112;
    } else {
        return;
    }
    // Only the directories that lie inside the declared optional header count.
    const std::uint64_t optionalEnd = optional + optionalSize;
    // Directory entries are 8 bytes each. A PE32 optional header of 224 bytes leaves room for
    // (224-96)/8 = 16 entries; a smaller declared size lowers the count, and it never exceeds 16.
    const std::uint64_t room =
        optionalEnd > m_directoriesOffset ? (optionalEnd - m_directoriesOffset) / 8 : 0;
    m_directoryCount =
        static_cast<std::uint32_t>(std::min<std::uint64_t>({directoryCount, 16, room}));
    // Section headers start right after the declared optional header and take 40 bytes each; the
    // count is cut to the whole headers the buffer holds, so 100 remaining bytes allow 2.
    m_sectionsOffset = optionalEnd;
    const std::uint64_t sectionsRoom =
        m_reader.size() > m_sectionsOffset ? (m_reader.size() - m_sectionsOffset) / 40 : 0;
    m_sectionCount =
        static_cast<std::uint16_t>(std::min<std::uint64_t>(sectionCount, sectionsRoom));
    // The image becomes valid only after every header read has succeeded.
    m_valid = true;
}

bool PeImage::hasPeSignature(std::span<const std::uint8_t> bytes)
{
    const ByteReader reader(bytes);
    std::uint32_t peOffset = 0;
    // This is stricter than carriesPeSignature: the image must also be at least 200 bytes long and
    // leave 248 bytes from the PE offset.
    return bytes.size() >= 200 && carriesPeSignature(bytes) && reader.u32(60, peOffset) &&
           reader.fits(peOffset, 248);
}

bool PeImage::carriesPeSignature(std::span<const std::uint8_t> bytes)
{
    const ByteReader reader(bytes);
    std::uint16_t mz = 0;
    std::uint32_t peOffset = 0, signature = 0;
    // Only the DOS header's magic and the signature at the offset stored at 60 are checked.
    return reader.u16(0, mz) && mz == 0x5A4D && reader.u32(60, peOffset) &&
           reader.u32(peOffset, signature) && signature == kPeSignature;
}

PeImage::Directory PeImage::directory(unsigned index) const
{
    Directory result;
    // An invalid image or an index past the cut-down count yields an empty Directory, which
    // callers treat as absent by its zero address.
    if (!m_valid || index >= m_directoryCount)
        return result;
    const std::uint64_t at = m_directoriesOffset + std::uint64_t(index) * 8;
    if (!m_reader.u32(at, result.address) || !m_reader.u32(at + 4, result.size))
        return {};
    return result;
}

std::optional<std::uint64_t> PeImage::rvaToOffset(std::uint32_t rva, std::uint32_t length) const
{
    for (std::uint16_t i = 0; i < m_sectionCount; ++i) {
        const std::uint64_t header = m_sectionsOffset + std::uint64_t(i) * 40;
        std::uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0;
        // A section header that cannot be read ends the search with nothing.
        if (!m_reader.u32(header + 8, virtualSize) || !m_reader.u32(header + 12, virtualAddress) ||
            !m_reader.u32(header + 16, rawSize) || !m_reader.u32(header + 20, rawPointer))
            return std::nullopt;
        // A section covers rva across the larger of its virtual and raw sizes. For a section at
        // 0x1000 with a raw size of 0x200, rva 0x1100 with length 0x80 maps to rawPointer + 0x100,
        // while length 0x180 runs past the raw data and fails.
        const std::uint64_t span = std::max(virtualSize, rawSize);
        if (rva < virtualAddress || rva - virtualAddress >= span)
            continue;
        const std::uint64_t delta = rva - virtualAddress;
        // The first section that covers rva decides the result; no later overlapping section is
        // tried.
        if (delta + length > rawSize)
            return std::nullopt;
        const std::uint64_t offset = std::uint64_t(rawPointer) + delta;
        if (!m_reader.fits(offset, length))
            return std::nullopt;
        return offset;
    }
    return std::nullopt;
}

// The offset (relative to the resource root) that an entry of the directory at
// `dirOffset` points to: the entry with `preferredId` when there is one, else the
// first entry when `fallback` allows. Named entries never match an id.
std::optional<std::uint32_t> PeImage::resourceChild(std::uint64_t root, std::uint32_t dirOffset,
                                                    std::optional<std::uint32_t> preferredId,
                                                    Fallback fallback, bool wantDirectory) const
{
    const std::uint64_t dir = root + dirOffset;
    std::uint16_t named = 0, ids = 0;
    // A resource directory header is 16 bytes, with the named-entry count at +12 and the id-entry
    // count at +14; the 8-byte entries follow, named ones first.
    if (!m_reader.u16(dir + 12, named) || !m_reader.u16(dir + 14, ids))
        return std::nullopt;
    const std::uint32_t count = std::uint32_t(named) + ids;
    std::optional<std::uint32_t> first;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t name = 0, target = 0;
        const std::uint64_t entry = dir + 16 + std::uint64_t(i) * 8;
        // A truncated entry stops the scan; entries read before it still count.
        if (!m_reader.u32(entry, name) || !m_reader.u32(entry + 4, target))
            break;
        // An entry of the wrong kind (subdirectory or data) is passed over entirely, even as a
        // fallback.
        if (((target & kHighBit) != 0) != wantDirectory)
            continue;
        const std::uint32_t offset = target & ~kHighBit;
        // Without a preferred id, the first entry of the right kind is taken.
        if (!preferredId)
            return offset;
        if ((name & kHighBit) == 0 && name == *preferredId)
            return offset;
        // The earliest suitable entry is remembered for the case that no id matches.
        if (!first)
            first = offset;
    }
    return fallback == Fallback::First ? first : std::nullopt;
}

std::optional<std::span<const std::uint8_t>> PeImage::versionResource() const
{
    // VS_VERSION_INFO is id 1; any other name will do when it is missing.
    return resourceLeaf(kRtVersion, 1u, Fallback::First);
}

std::optional<std::span<const std::uint8_t>>
PeImage::resource(std::uint32_t type, std::optional<std::uint32_t> id) const
{
    // With an id, only that id is accepted; with none, the first name entry is taken.
    return resourceLeaf(type, id, Fallback::None);
}

std::optional<std::span<const std::uint8_t>>
PeImage::resourceLeaf(std::uint32_t type, std::optional<std::uint32_t> id, Fallback fallback) const
{
    const Directory resources = directory(kResourceDirectory);
    // A zero address means the image has no resource table.
    if (resources.address == 0)
        return std::nullopt;
    // The root directory's 16-byte header must map to file bytes, and every later offset in the
    // tree is relative to it.
    const std::optional<std::uint64_t> root = rvaToOffset(resources.address, 16);
    if (!root)
        return std::nullopt;
    // Type, then name, then language: three fixed steps, so a resource tree
    // that points back at itself cannot make this loop.
    const auto typeDir = resourceChild(*root, 0, type, Fallback::None, true);
    if (!typeDir)
        return std::nullopt;
    const auto nameDir = resourceChild(*root, *typeDir, id, fallback, true);
    if (!nameDir)
        return std::nullopt;
    // At the language level, the first data entry is taken, whatever its language.
    const auto leaf = resourceChild(*root, *nameDir, std::nullopt, Fallback::First, false);
    if (!leaf)
        return std::nullopt;
    std::uint32_t dataRva = 0, dataSize = 0;
    // A data entry holds the data's RVA and then its size; the RVA is mapped through the sections
    // like any address.
    if (!m_reader.u32(*root + *leaf, dataRva) || !m_reader.u32(*root + *leaf + 4, dataSize))
        return std::nullopt;
    const std::optional<std::uint64_t> data = rvaToOffset(dataRva, dataSize);
    // A zero-length resource counts as absent.
    if (!data || dataSize == 0)
        return std::nullopt;
    return m_reader.slice(*data, dataSize);
}

std::optional<std::span<const std::uint8_t>> PeImage::authenticodeSignature() const
{
    // The security directory holds a file offset, not an address.
    const Directory security = directory(kSecurityDirectory);
    // The whole table must lie inside the buffer before any entry is read.
    if (security.address == 0 || security.size < 8 ||
        !m_reader.fits(security.address, security.size))
        return std::nullopt;
    const std::uint64_t end = std::uint64_t(security.address) + security.size;
    std::uint64_t at = security.address;
    // Each WIN_CERTIFICATE holds its length, revision and type in 8 bytes, followed by its
    // payload; length 0x1234 at offset 0x400 gives a payload at 0x408 of 0x122C bytes.
    while (at + 8 <= end) {
        std::uint32_t length = 0;
        std::uint16_t revision = 0, type = 0;
        // A length under 8 would never advance the walk, and one past the table's end would leave
        // it; either case ends the walk with nothing.
        if (!m_reader.u32(at, length) || !m_reader.u16(at + 4, revision) ||
            !m_reader.u16(at + 6, type) || length < 8 || length > end - at)
            return std::nullopt;
        // The first PKCS#7 SignedData entry is returned; entries of other types are skipped.
        if (type == kWinCertTypePkcsSignedData)
            return m_reader.slice(at + 8, length - 8);
        // Entries are aligned to 8 bytes, so a length of 13 advances the walk by 16.
        at += (std::uint64_t(length) + 7) & ~std::uint64_t(7);
    }
    return std::nullopt;
}

} // namespace veridon
