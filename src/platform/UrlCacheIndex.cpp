/*
 * Parses a WinINet-style index.dat held in memory into a list of URL records, and removes records
 * from that memory image. parse checks the signature and the header size. readRecords then reads
 * the cache subfolder names from the header and walks the chain of hash tables. It follows each
 * live hash entry to a "URL " record and keeps its URL, local file name, subfolder, type and size,
 * plus where the hash entry and the record sit. remove uses those saved positions to mark the hash
 * entry deleted, free the record's blocks in the allocation bitmap and adjust the header counters.
 * It changes only m_bytes, the object's own copy.
 */
#include "platform/UrlCacheIndex.h"

#include "platform/ByteReader.h"

#include <QtEndian>
#include <set>

namespace veridon {
namespace {

// Records and hash tables sit in 128-byte blocks counted from this offset, so a valid record
// offset is 0x4000 plus a multiple of 0x80.
constexpr quint32 kHeaderSize = 0x4000; // blocks are counted from here
constexpr quint32 kBlockSize = 0x80;
constexpr quint32 kHashTableAt = 0x20;
constexpr quint32 kCapacityAt = 0x24;
constexpr quint32 kBlocksUsedAt = 0x28;
constexpr quint32 kUsageAt = 0x38;
constexpr quint32 kDirectoryCountAt = 0x48;
constexpr quint32 kDirectoriesAt = 0x4c;
constexpr quint32 kBitmapAt = 0x250;
// These limits keep a damaged header or a looping table chain from driving the reads without
// bound.
constexpr quint32 kMaxDirectories = 32;
constexpr quint32 kMaxHashTables = 256;
// Low six bits of a hash key: what the entry is.
constexpr quint32 kHashFlagBits = 0x3f;
constexpr quint32 kHashDeleted = 1;
constexpr quint32 kHashFree = 3;

// A NUL-terminated byte string at `at`, read no further than `end`.
std::optional<QString> cString(const QByteArray& bytes, quint64 at, quint64 end)
{
    if (at >= end || end > quint64(bytes.size()))
        return std::nullopt;
    const qsizetype stop = bytes.indexOf('\0', qsizetype(at));
    if (stop < 0 || quint64(stop) >= end)
        return std::nullopt;
    return QString::fromLatin1(bytes.constData() + at, stop - qsizetype(at));
}

// Empty, or one name inside a folder: no separator, no "." or "..".
bool isPlainName(const QString& name)
{
    return !name.contains(u'/') && !name.contains(u'\\') && name != u"." && name != u"..";
}

} // namespace

std::optional<UrlCacheIndex> UrlCacheIndex::parse(QByteArray bytes)
{
    // The data must carry one of the two layouts' signatures and the whole header, because the
    // counters and the bitmap that remove writes lie in the header.
    if (!bytes.startsWith("WINE URLCache Ver ") && !bytes.startsWith("Client UrlCache MMF Ver "))
        return std::nullopt;
    if (bytes.size() < qsizetype(kHeaderSize))
        return std::nullopt;
    UrlCacheIndex index(std::move(bytes));
    index.readRecords();
    return index;
}

void UrlCacheIndex::readRecords()
{
    const ByteReader reader(bytesOf(m_bytes));
    std::vector<QString> subfolders;
    quint32 directories = 0;
    reader.u32(kDirectoryCountAt, directories);
    // Each directory entry is 12 bytes, with its 8-byte name at offset 4, so directory 2's name
    // starts at 0x4c + 24 + 4 = 0x6c. An empty slice gives an empty name.
    for (quint32 i = 0; i < std::min(directories, kMaxDirectories); ++i) {
        const auto name = reader.slice(kDirectoriesAt + i * 12 + 4, 8);
        subfolders.push_back(name.empty()
                                 ? QString()
                                 : QString::fromLatin1(reinterpret_cast<const char*>(name.data()),
                                                       qsizetype(name.size())));
    }

    std::set<quint32> seen;
    quint32 table = 0;
    reader.u32(kHashTableAt, table);
    // The chain ends at an offset inside the header (0 included), at a table already visited, or
    // after 256 tables, so a cycle in `next` cannot loop forever.
    while (table >= kHeaderSize && seen.size() < kMaxHashTables && seen.insert(table).second) {
        quint32 signature = 0, blocks = 0, next = 0;
        if (!reader.u32(table, signature) || signature != 0x48534148 /* "HASH" */ ||
            !reader.u32(table + 4, blocks) || !reader.u32(table + 8, next))
            break;
        // A table's hash entries are 8-byte key/offset pairs that start 16 bytes in; they are read
        // no further than the table's declared blocks or the end of the data.
        const quint64 end =
            std::min<quint64>(quint64(table) + quint64(blocks) * kBlockSize, reader.size());
        for (quint64 entry = quint64(table) + 16; entry + 8 <= end; entry += 8) {
            quint32 key = 0, offset = 0;
            reader.u32(entry, key);
            reader.u32(entry + 4, offset);
            const quint32 flags = key & kHashFlagBits;
            // Free and deleted slots are skipped, and so is any offset that does not start a
            // block: 0x4080 is block 1 and passes, while 0x4040 does not.
            if (key == kHashFree || flags == kHashDeleted || flags == kHashFree ||
                offset < kHeaderSize || (offset - kHeaderSize) % kBlockSize != 0)
                continue;
            quint32 recordSignature = 0, recordBlocks = 0;
            if (!reader.u32(offset, recordSignature) ||
                recordSignature != 0x204c5255 /* "URL " */ ||
                !reader.u32(offset + 4, recordBlocks) || recordBlocks == 0)
                continue;
            // The URL and file name offsets are relative to the record start, and their strings
            // must end inside the record's declared blocks.
            const quint64 recordEnd = std::min<quint64>(
                quint64(offset) + quint64(recordBlocks) * kBlockSize, reader.size());
            quint32 urlAt = 0, fileAt = 0, type = 0;
            std::uint64_t size = 0;
            std::uint8_t dirIndex = 0xfe;
            if (!reader.u32(offset + 0x34, urlAt) || !reader.u32(offset + 0x3c, fileAt) ||
                !reader.u32(offset + 0x40, type) || !reader.u64(offset + 0x20, size) ||
                !reader.fits(offset + 0x38, 1))
                continue;
            dirIndex = reader.bytes()[offset + 0x38];
            const auto url = cString(m_bytes, quint64(offset) + urlAt, recordEnd);
            if (!url || url->isEmpty())
                continue;
            Record record;
            record.url = *url;
            if (fileAt != 0)
                record.fileName =
                    cString(m_bytes, quint64(offset) + fileAt, recordEnd).value_or(QString());
            // A directory index at or beyond the number of directory entries, 0xfe and 0xff among
            // them, leaves the record without a subfolder.
            if (dirIndex < subfolders.size())
                record.subfolder = subfolders[dirIndex];
            // The local file is deleted with its entry: a name that could lead
            // out of the cache folder names no file of the cache.
            if (!isPlainName(record.fileName) || !isPlainName(record.subfolder)) {
                record.fileName.clear();
                record.subfolder.clear();
            }
            record.type = type;
            record.size = size;
            // Keeping the hash entry's file offset and the record's block span lets remove change
            // the index without searching it again.
            record.hashEntry = quint32(entry);
            record.offset = offset;
            record.blocks = recordBlocks;
            m_records.push_back(std::move(record));
        }
        table = next;
    }
}

std::optional<UrlCacheIndex::Record> UrlCacheIndex::remove(const QString& url)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        // Only the first record whose URL matches exactly, letter case included, is removed.
        if (it->url != url)
            continue;
        const Record record = *it;
        char* data = m_bytes.data();
        // The hash entry keeps its offset and is marked deleted, as WinINet does.
        qToLittleEndian<quint32>(kHashDeleted, data + record.hashEntry);
        const quint32 capacity = qFromLittleEndian<quint32>(data + kCapacityAt);
        // Example: a record at 0x4100 that spans 3 blocks covers blocks 2 to 4, so bits 2, 3 and 4
        // of the bitmap byte at 0x250 are cleared.
        const quint32 first = (record.offset - kHeaderSize) / kBlockSize;
        quint32 freed = 0;
        // The walk stops at the index's capacity and at the end of the header, so a damaged block
        // count cannot clear bytes beyond the bitmap.
        for (quint32 block = first; block < first + record.blocks && block < capacity; ++block) {
            const quint32 byte = kBitmapAt + block / 8;
            if (byte >= kHeaderSize)
                break;
            const char mask = char(1 << (block % 8));
            if (data[byte] & mask) {
                data[byte] = char(data[byte] & ~mask);
                ++freed;
            }
        }
        const quint32 used = qFromLittleEndian<quint32>(data + kBlocksUsedAt);
        // The used-block count drops only by the bits that were actually set, and both counters
        // stop at zero instead of wrapping.
        qToLittleEndian<quint32>(used >= freed ? used - freed : 0, data + kBlocksUsedAt);
        const quint64 usage = qFromLittleEndian<quint64>(data + kUsageAt);
        qToLittleEndian<quint64>(usage >= record.size ? usage - record.size : 0, data + kUsageAt);
        m_records.erase(it);
        return record;
    }
    return std::nullopt;
}

} // namespace veridon
