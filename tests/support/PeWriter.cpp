/*
 * Generates small PE images for tests, with optional version and icon resources. writePe lays out
 * headers, a two-byte .text section and, when any resource is given, a .rsrc section built by
 * resourceSection. versionResourceBytes encodes a VersionResource as nested VS_VERSIONINFO blocks.
 * iconResources, fed by bitmapIconImage or pngIconImage, produces icon and icon-group resources.
 * The returned PeLayout gives the file offsets of the PE header, data directories, resource
 * section, version data and other resource data.
 */
#include "support/PeWriter.h"

#include <QtEndian>
#include <map>
#include <zlib.h>

namespace veridon::test {
namespace {

// The put helpers overwrite at an offset that must already exist; the append helpers grow the
// buffer. All of them write little-endian.
void put16(QByteArray& bytes, qsizetype at, std::uint16_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}
void put32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}
void put64(QByteArray& bytes, qsizetype at, std::uint64_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}
void append16(QByteArray& bytes, std::uint16_t value)
{
    bytes.append(char(value & 0xff)).append(char(value >> 8));
}
void append32(QByteArray& bytes, std::uint32_t value)
{
    append16(bytes, std::uint16_t(value & 0xffff));
    append16(bytes, std::uint16_t(value >> 16));
}
// Pads with zeros to the next multiple of 4; a size that is already aligned is left as is.
void pad4(QByteArray& bytes)
{
    while (bytes.size() % 4)
        bytes.append('\0');
}
// UTF-16LE with a terminating zero unit, so "ab" becomes 6 bytes.
QByteArray utf16z(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text)
        append16(bytes, c.unicode());
    append16(bytes, 0);
    return bytes;
}

// One VS_VERSIONINFO node: wLength, wValueLength, wType, key, padding, value,
// padding, children (each starting on a 4-byte boundary).
QByteArray block(const QString& key, const QByteArray& value, std::uint16_t valueLength,
                 std::uint16_t type, const std::vector<QByteArray>& children)
{
    // The 6 header bytes are reserved first and filled at the end, once the node's full length is
    // known.
    QByteArray bytes(6, '\0');
    bytes.append(utf16z(key));
    pad4(bytes);
    bytes.append(value);
    for (const QByteArray& child : children) {
        pad4(bytes);
        bytes.append(child);
    }
    // wLength runs through the last child but excludes padding after it, because padding is added
    // only before each child.
    put16(bytes, 0, std::uint16_t(bytes.size()));
    put16(bytes, 2, valueLength);
    put16(bytes, 4, type);
    return bytes;
}

QByteArray textBlock(const QString& key, const QString& value)
{
    // valueLength counts UTF-16 characters including the terminator, not bytes: "1.0" gives 4.
    // Type 1 marks text.
    return block(key, utf16z(value), std::uint16_t(value.size() + 1), 1, {});
}

std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment)
{
    // Rounds up to a multiple: alignUp(88, 0x200) = 0x200, alignUp(0x200, 0x200) = 0x200,
    // alignUp(0, n) = 0.
    return (value + alignment - 1) / alignment * alignment;
}

struct ResourceSection
{
    QByteArray bytes;
    std::vector<std::uint32_t> dataOffsets; // within the section, in the order given
};

// Offsets are fixed before any byte is written: root directory, each type's directory, one
// single-entry language directory per resource, 16-byte data entries, then the data. For one
// resource: root 0..23, type directory 24..47, language directory 48..71, data entry 72..87, data
// from 88.
ResourceSection resourceSection(const std::vector<PeResource>& resources, std::uint32_t rva)
{
    // Directory entries are sorted by id, as linkers write them.
    std::map<std::uint32_t, std::map<std::uint32_t, std::size_t>> tree;
    for (std::size_t i = 0; i < resources.size(); ++i)
        tree[resources[i].type][resources[i].id] = i;
    constexpr std::uint32_t kDirectory = 0x80000000u;
    // A directory is a 16-byte header followed by 8 bytes per entry.
    const auto directorySize = [](std::size_t entries) { return std::uint32_t(16 + 8 * entries); };

    std::uint32_t at = directorySize(tree.size());
    std::map<std::uint32_t, std::uint32_t> typeDirs;
    for (const auto& [type, names] : tree) {
        typeDirs[type] = at;
        at += directorySize(names.size());
    }
    std::vector<std::uint32_t> nameDirs(resources.size()), entries(resources.size());
    for (const auto& [type, names] : tree)
        for (const auto& [id, index] : names) {
            nameDirs[index] = at;
            at += directorySize(1);
        }
    for (const auto& [type, names] : tree)
        for (const auto& [id, index] : names) {
            entries[index] = at;
            at += 16;
        }
    ResourceSection section;
    section.bytes = QByteArray(at, '\0');
    QByteArray& bytes = section.bytes;
    // Only the id-entry count at header offset 14 is written; the other header fields stay zero.
    const auto directory = [&](std::uint32_t offset, std::size_t count) {
        put16(bytes, offset + 14, std::uint16_t(count));
    };
    directory(0, tree.size());
    std::uint32_t typeEntry = 16;
    for (const auto& [type, names] : tree) {
        put32(bytes, typeEntry, type);
        // The high bit marks an offset to a subdirectory rather than to a data entry.
        put32(bytes, typeEntry + 4, kDirectory | typeDirs[type]);
        typeEntry += 8;
        directory(typeDirs[type], names.size());
        std::uint32_t nameEntry = typeDirs[type] + 16;
        for (const auto& [id, index] : names) {
            put32(bytes, nameEntry, id);
            put32(bytes, nameEntry + 4, kDirectory | nameDirs[index]);
            nameEntry += 8;
            directory(nameDirs[index], 1);
            // The language entry has id 0x409 and, without the high bit, points at this resource's
            // data entry.
            put32(bytes, nameDirs[index] + 16, 0x409);
            put32(bytes, nameDirs[index] + 20, entries[index]);
        }
    }
    section.dataOffsets.resize(resources.size());
    for (std::size_t i = 0; i < resources.size(); ++i) {
        pad4(bytes);
        section.dataOffsets[i] = std::uint32_t(bytes.size());
        // A data entry holds an RVA, not a section offset, hence the added base `rva`. Each data
        // block starts 4-byte aligned.
        put32(bytes, entries[i], rva + std::uint32_t(bytes.size()));
        put32(bytes, entries[i] + 4, std::uint32_t(resources[i].data.size()));
        bytes.append(resources[i].data);
    }
    return section;
}

void appendBig32(QByteArray& bytes, std::uint32_t value)
{
    char raw[4];
    qToBigEndian(value, raw);
    bytes.append(raw, 4);
}

// A PNG chunk is the big-endian data length, the type and the data, then a CRC-32 over type and
// data but not the length.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    appendBig32(png, std::uint32_t(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    appendBig32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                         uInt(typed.size()))));
}

} // namespace

// Builds a 32-bit DIB icon image. The 40-byte header gives twice the side as height because icon
// bitmaps count the colour rows and the AND mask together. Mask rows are padded to 4 bytes: side
// 16 gives (16 + 31) / 32 * 4 = 4 bytes per row, 64 zero bytes in all.
QByteArray bitmapIconImage(int side, std::uint32_t argb)
{
    QByteArray bytes(40, '\0');
    put32(bytes, 0, 40);
    put32(bytes, 4, std::uint32_t(side));
    put32(bytes, 8, std::uint32_t(2 * side));
    put16(bytes, 12, 1);
    put16(bytes, 14, 32);
    for (int i = 0; i < side * side; ++i)
        append32(bytes, argb); // BGRA in memory: 0xAARRGGBB little-endian
    const int maskStride = (side + 31) / 32 * 4;
    bytes.append(QByteArray(maskStride * side, '\0'));
    return bytes;
}

// Builds a one-colour PNG. Each row is filter byte 0 followed by RGBA pixels taken from the ARGB
// word, and the rows are packed with zlib's compress.
QByteArray pngIconImage(int side, std::uint32_t argb)
{
    QByteArray raw;
    for (int y = 0; y < side; ++y) {
        raw.append('\0'); // filter: none
        for (int x = 0; x < side; ++x)
            raw.append(char((argb >> 16) & 0xff))
                .append(char((argb >> 8) & 0xff))
                .append(char(argb & 0xff))
                .append(char(argb >> 24));
    }
    // compressBound sizes a buffer large enough for the input; compress sets `size` to the bytes
    // produced, and the array is cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    packed.resize(qsizetype(size));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBig32(header, std::uint32_t(side));
    appendBig32(header, std::uint32_t(side));
    // IHDR: width, height, bit depth 8, colour type 6 (RGBA), then default compression, default
    // filtering and no interlace.
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

// Produces one RT_ICON (type 3) resource per image, numbered from firstIconId, followed by an
// RT_GROUP_ICON (type 14) directory listing them. Two entries with firstIconId 1 give icons 1 and
// 2 and a group of 6 + 2 * 14 = 34 bytes.
std::vector<PeResource> iconResources(std::uint32_t groupId, std::uint32_t firstIconId,
                                      const std::vector<IconEntry>& entries)
{
    std::vector<PeResource> resources;
    QByteArray group(6, '\0');
    // Group header: reserved 0, type 1 for icons, then the entry count.
    put16(group, 2, 1);
    put16(group, 4, std::uint16_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const IconEntry& entry = entries[i];
        const std::uint32_t id = firstIconId + std::uint32_t(i);
        // Width and height are single bytes where 0 stands for 256, so a side of 256 or more is
        // written as 0.
        group.append(char(entry.side >= 256 ? 0 : entry.side));
        group.append(char(entry.side >= 256 ? 0 : entry.side));
        group.append('\0').append('\0');
        append16(group, 1);
        append16(group, std::uint16_t(entry.bitCount));
        append32(group, std::uint32_t(entry.image.size()));
        append16(group, std::uint16_t(id));
        resources.push_back({3, id, entry.image});
    }
    resources.push_back({14, groupId, group});
    return resources;
}

// Wraps the values in a single string table keyed 040904b0, leaving the other VersionResource
// members as constructed.
VersionResource versionWith(std::vector<std::pair<QString, QString>> values)
{
    VersionResource version;
    version.tables.push_back({QStringLiteral("040904b0"), std::move(values)});
    return version;
}

// Nests the blocks as VS_VERSION_INFO, holding the fixed info as its binary value, over
// StringFileInfo with one block per table and one text block per string. VarFileInfo comes last,
// holding Translation with the language and code page pairs.
QByteArray versionResourceBytes(const VersionResource& version)
{
    QByteArray fixed;
    // The fixed info starts with its signature word, followed by the words of version.fixed in
    // order.
    append32(fixed, 0xFEEF04BD);
    for (std::uint32_t word : version.fixed)
        append32(fixed, word);

    std::vector<QByteArray> tables;
    for (const VersionTable& table : version.tables) {
        std::vector<QByteArray> strings;
        for (const auto& [key, value] : table.values)
            strings.push_back(textBlock(key, value));
        // Table and container blocks carry no value, so their value length is 0.
        tables.push_back(block(table.key, {}, 0, 1, strings));
    }
    QByteArray translations;
    for (const auto& [language, codePage] : version.translations) {
        append16(translations, language);
        append16(translations, codePage);
    }
    const QByteArray var = block(QStringLiteral("Translation"), translations,
                                 std::uint16_t(translations.size()), 0, {});
    return block(QStringLiteral("VS_VERSION_INFO"), fixed, std::uint16_t(fixed.size()), 0,
                 {block(QStringLiteral("StringFileInfo"), {}, 0, 1, tables),
                  block(QStringLiteral("VarFileInfo"), {}, 0, 1, {var})});
}

// File layout: headers fill the first 0x200 bytes with the PE header at 0x80. .text sits at file
// 0x200, mapped at RVA 0x1000, and .rsrc at file 0x400, mapped at RVA 0x2000. A described version
// becomes resource type 16, id 1, placed first in `all`; the loop at the end relies on that to
// pick out its offset.
PeLayout writePe(const PeDescription& description)
{
    constexpr std::uint32_t kFileAlignment = 0x200, kSectionAlignment = 0x1000;
    constexpr std::uint32_t kPeOffset = 0x80;
    const bool wide = description.is64;
    // 224 and 240 are the optional header sizes of PE32 and PE32+ with 16 data directories.
    const std::uint16_t optionalSize = wide ? 240 : 224;
    // Resource section: the root directory, one directory per type, one per
    // name (each with the single language 0x409), the data entries, then the data.
    std::vector<PeResource> all;
    if (description.version)
        all.push_back({16, 1, versionResourceBytes(*description.version)});
    all.insert(all.end(), description.resources.begin(), description.resources.end());
    const std::uint32_t resourceRva = 2 * kSectionAlignment;
    ResourceSection section = resourceSection(all, resourceRva);
    const QByteArray& resources = section.bytes;
    // resourceSection returns at least a 16-byte root directory even with no resources, so
    // emptiness is judged by `all`, not by the section bytes.
    const bool hasResources = !all.empty();
    const std::uint16_t sectionCount = hasResources ? 2 : 1;

    const std::uint32_t headersSize = kFileAlignment;
    const std::uint32_t textOffset = headersSize;
    const std::uint32_t resourceOffset = textOffset + kFileAlignment;
    // Resource bytes rounded up to the file alignment, so 300 bytes take 0x200 on disk. For
    // SizeOfImage, 0x2000 covers headers and .text, and 300 resource bytes add 0x1000, giving
    // 0x3000.
    const std::uint32_t resourceRawSize = alignUp(std::uint32_t(resources.size()), kFileAlignment);
    const std::uint32_t imageSize =
        kSectionAlignment * 2 + alignUp(std::uint32_t(resources.size()), kSectionAlignment);

    QByteArray bytes(resourceOffset + resourceRawSize, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put32(bytes, 60, kPeOffset);
    bytes.replace(kPeOffset, 4, QByteArray("PE\0\0", 4));
    const qsizetype coff = kPeOffset + 4;
    // Machine 0x8664 is x86-64 and 0x14c is i386. The section count follows at +2 and the optional
    // header size at +16.
    put16(bytes, coff, wide ? 0x8664 : 0x14c);
    put16(bytes, coff + 2, sectionCount);
    put16(bytes, coff + 16, optionalSize);
    // Executable plus large-address-aware for 64-bit, executable plus 32-bit machine for 32-bit;
    // the DLL bit 0x2000 is added on request.
    std::uint16_t characteristics = wide ? 0x0022 : 0x0102;
    if (description.dll)
        characteristics |= 0x2000;
    put16(bytes, coff + 18, characteristics);

    const qsizetype optional = coff + 20;
    // Magic 0x20b marks PE32+ and 0x10b PE32; the linker major version is set to 14.
    put16(bytes, optional, wide ? 0x20b : 0x10b);
    bytes[optional + 2] = 14;
    // SizeOfCode is one file-aligned .text, and SizeOfInitializedData is the resource size on
    // disk.
    put32(bytes, optional + 4, kFileAlignment);
    put32(bytes, optional + 8, resourceRawSize);
    put32(bytes, optional + 16, kSectionAlignment); // entry point
    put32(bytes, optional + 20, kSectionAlignment); // base of code
    const std::uint64_t imageBase =
        description.imageBase.value_or(wide ? 0x140000000ull : 0x400000ull);
    // PE32+ has no BaseOfData, so ImageBase moves down to offset 24. PE32 keeps BaseOfData there,
    // set to the resource RVA, with ImageBase at 28.
    if (wide) {
        put64(bytes, optional + 24, imageBase);
    } else {
        put32(bytes, optional + 24, resourceRva);
        put32(bytes, optional + 28, std::uint32_t(imageBase));
    }
    put32(bytes, optional + 32, kSectionAlignment);
    put32(bytes, optional + 36, kFileAlignment);
    // Operating system and subsystem major versions are both 6.
    put16(bytes, optional + 40, 6);
    put16(bytes, optional + 48, 6);
    put32(bytes, optional + 56, imageSize);
    put32(bytes, optional + 60, headersSize);
    put16(bytes, optional + 68, 3); // console subsystem
    // Stack and heap reserve and commit sizes take eight bytes each in PE32+ and four in PE32.
    // That is why the directory count of 16 sits at 108 or at 92.
    const qsizetype stack = optional + 72;
    if (wide) {
        put64(bytes, stack, 0x100000);
        put64(bytes, stack + 8, 0x1000);
        put64(bytes, stack + 16, 0x100000);
        put64(bytes, stack + 24, 0x1000);
        put32(bytes, optional + 108, 16);
    } else {
        put32(bytes, stack, 0x100000);
        put32(bytes, stack + 4, 0x1000);
        put32(bytes, stack + 8, 0x100000);
        put32(bytes, stack + 12, 0x1000);
        put32(bytes, optional + 92, 16);
    }
    // Data directories follow the count, eight bytes each (RVA, size); entry 2 is the resource
    // directory.
    const qsizetype directories = optional + (wide ? 112 : 96);
    if (hasResources) {
        put32(bytes, directories + 2 * 8, resourceRva);
        put32(bytes, directories + 2 * 8 + 4, std::uint32_t(resources.size()));
    }

    auto sectionHeader = [&](int index, const char* name, std::uint32_t virtualSize,
                             std::uint32_t rva, std::uint32_t rawSize, std::uint32_t rawOffset,
                             std::uint32_t flags) {
        // Section headers start right after the optional header, 40 bytes each: name, virtual
        // size, RVA, raw size, raw offset, and characteristics at 36.
        const qsizetype at = optional + optionalSize + index * 40;
        bytes.replace(at, qsizetype(qstrlen(name)), name);
        put32(bytes, at + 8, virtualSize);
        put32(bytes, at + 12, rva);
        put32(bytes, at + 16, rawSize);
        put32(bytes, at + 20, rawOffset);
        put32(bytes, at + 36, flags);
    };
    // Flags mark code that is executable and readable; virtual size 2 covers the two-byte loop.
    sectionHeader(0, ".text", 2, kSectionAlignment, kFileAlignment, textOffset, 0x60000020);
    // The code is a jump to itself: an image that stays alive when a test runs it.
    bytes[textOffset] = char(0xEB);
    bytes[textOffset + 1] = char(0xFE);
    if (hasResources) {
        // Flags mark initialized data that is readable.
        sectionHeader(1, ".rsrc", std::uint32_t(resources.size()), resourceRva, resourceRawSize,
                      resourceOffset, 0x40000040);
        bytes.replace(resourceOffset, resources.size(), resources);
    }

    PeLayout layout;
    layout.bytes = bytes;
    layout.peOffset = kPeOffset;
    layout.dataDirectoriesOffset = std::uint32_t(directories);
    if (hasResources)
        layout.resourceOffset = resourceOffset;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::uint32_t offset = resourceOffset + section.dataOffsets[i];
        // Only the first entry can be the version resource, and only when one was described; every
        // other resource is reported in order in resourceDataOffsets.
        if (description.version && i == 0) {
            layout.versionOffset = offset;
            layout.versionSize = std::uint32_t(all[i].data.size());
        } else {
            layout.resourceDataOffsets.push_back(offset);
        }
    }
    return layout;
}

} // namespace veridon::test
