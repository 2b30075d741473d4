/*
 * Reads and rewrites a single-file archive made of an optional prefix, a data area of member
 * blocks (deflated or plain, optionally passed through caller-supplied encryption), a registry of
 * fixed-size entry records, and a fixed-size tail. OpenArchive reads the tail from the end of the
 * file, bounds-checks the registry, optionally checks the CRC of everything from the base to the
 * tail, and then loads the registry. Extraction reopens the file each time, requires it to still
 * have the size seen at open, validates the member's block, and streams it through a Sink. Adding
 * or updating writes a whole new file through a FileReplacement, copies the unchanged blocks, and
 * then reopens the result to refresh all state.
 */
#include "store/TZLBArc2.h"

#include "platform/FileReplacement.h"
#include "platform/HostFiles.h"
#include "platform/PathParts.h"
#include "store/EZLBArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <memory>
#include <zlib.h>

namespace veridon {
namespace {

const QString kNotFound = QStringLiteral("Archive file not found");
const QString kCorrupted = QStringLiteral("The archive appears to be corrupted");
const QString kNotOpen = QStringLiteral("No archive is currently open");
const QString kNoTail =
    QStringLiteral("The archive is truncated or damaged: it does not end with an archive tail");

// Deflate never expands data more than about 1032 times; a content size beyond
// that for its block cannot be true and is refused before anything is allocated.
constexpr qint64 kMaxInflateRatio = 1032;
// Added to each ratio bound as a fixed allowance: a 10-byte block may claim up to 10*1032+1024 =
// 11344 content bytes.
constexpr qint64 kInflateSlack = 1024;
// The registry of a real archive holds a few hundred members at most; this cap
// keeps a hostile registry from making us hold millions of entries.
constexpr std::uint32_t kMaxEntries = 1u << 20;
// Piece size for copying, reading, inflating and checksumming.
constexpr qint64 kChunk = 64 * 1024;
// Largest file size accepted when opening an archive, and largest archive written, at 2^31-1
// bytes.
constexpr qint64 kMaxArchiveSize = 0x7FFFFFFF;
// Format versions are small numbers; a tail field beyond this is no version at all
// but the bytes of a file cut short (or not an archive).
constexpr std::uint32_t kMaxFormatVersion = 255;

// Every failure in this file is raised as EZLBArchive through this function.
[[noreturn]] void fail(const QString& message)
{
    throw EZLBArchive(message);
}

// Opens an archive file for reading: a regular file only, never waiting on a FIFO
// or opening a device; `missingMessage` when there is no such file.
void openArchiveFile(QFile& file, const QString& fileName, const QString& missingMessage)
{
    // A host file error whose cause is Missing becomes the caller's message. Any other error
    // becomes that error's own text.
    try {
        openHostFile(file, fileName, kMaxArchiveSize);
    } catch (const HostFileError& e) {
        if (e.cause() == HostFileError::Cause::Missing)
            fail(missingMessage);
        fail(QString::fromStdString(e.what()));
    }
}

// Little-endian read: bytes 1,0,0,0 give 1, and bytes 0,1,0,0 give 256.
std::uint32_t readU32(const char* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// The unsigned value is reinterpreted as signed, so a set top bit gives a negative offset, which
// the registry bounds check in readArchive refuses.
qint64 readI64(const char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return qint64(v);
}

// Writes least-significant byte first, mirroring readU32, as putI64 mirrors readI64.
void putU32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

void putI64(char* p, qint64 value)
{
    const auto v = std::uint64_t(value);
    for (int i = 0; i < 8; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// A short write fails with the device's error text. A size of zero or less writes nothing.
void writeAll(QIODevice& out, const char* data, qint64 size)
{
    if (size > 0 && out.write(data, size) != size)
        fail(QStringLiteral("Write error: %1").arg(out.errorString()));
}

// Reads exactly `size` bytes or fails: a short read means the file ended
// where its own fields promised more.
void readExactly(QIODevice& in, char* data, qint64 size)
{
    qint64 done = 0;
    // QIODevice may return fewer bytes than asked, so reading loops. A return of 0 (end) or -1
    // (error) is reported as corruption.
    while (done < size) {
        const qint64 got = in.read(data + done, size - done);
        if (got <= 0)
            fail(kCorrupted);
        done += got;
    }
}

void copyBytes(QIODevice& in, QIODevice& out, qint64 size)
{
    // The extra byte keeps the buffer non-empty when size is 0. Each pass moves at most the
    // buffer's size.
    std::vector<char> buffer(std::size_t(std::min(size, kChunk)) + 1);
    while (size > 0) {
        const qint64 n = std::min<qint64>(size, qint64(buffer.size()));
        readExactly(in, buffer.data(), n);
        writeAll(out, buffer.data(), n);
        size -= n;
    }
}

// Drops everything up to and including the first colon: "C:\Data\" becomes "\Data\". A folder with
// no colon comes back unchanged.
QString withoutDrive(const QString& folder)
{
    const qsizetype colon = folder.indexOf(u':');
    return colon < 0 ? folder : folder.mid(colon + 1);
}

// Stored folders use backslashes, so both IndexOf and rewrite convert slashes before comparing or
// storing.
QString windowsFolder(QString folder)
{
    return folder.replace(u'/', u'\\');
}

// Scratch device: either a QBuffer, or a QTemporaryFile in tempDirectory (the system temp folder
// when empty) whose XXXXXX Qt replaces with unique characters. The temporary file is removed when
// the device is destroyed.
std::unique_ptr<QIODevice> makeIntermediate(bool inMemory, const QString& tempDirectory)
{
    if (inMemory) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        return buffer;
    }
    const QString dir = tempDirectory.isEmpty() ? QDir::tempPath() : tempDirectory;
    auto file =
        std::make_unique<QTemporaryFile>(QDir(dir).filePath(QStringLiteral("ZLBXXXXXX.tmp")));
    if (!file->open())
        fail(QStringLiteral("Cannot create a temporary file in %1").arg(dir));
    return file;
}

// Owns one zlib stream and ends it in its destructor, so an exception thrown mid-stream still
// releases zlib's state.
struct ZStream
{
    z_stream z{};
    bool inflating;
    explicit ZStream(bool inflate_, int level = Z_DEFAULT_COMPRESSION) : inflating(inflate_)
    {
        const int rc = inflating ? inflateInit(&z) : deflateInit(&z, level);
        if (rc != Z_OK)
            fail(QStringLiteral("zlib initialisation failed"));
    }
    ~ZStream()
    {
        if (inflating)
            inflateEnd(&z);
        else
            deflateEnd(&z);
    }
};

// z.msg is null when zlib set no error text, as when the input ran out before the stream's end.
[[noreturn]] void inflateFailed(const z_stream& z)
{
    fail(QStringLiteral("Invalid compressed data (%1)")
             .arg(QString::fromLatin1(z.msg ? z.msg : "truncated stream")));
}

} // namespace

// Where extracted bytes go: a window of writable bytes, then how many were used.
class TZLBArc2::Sink
{
public:
    virtual ~Sink() = default;
    // window hands out a writable span and its length, and the following commit says how many
    // bytes at the start of that span were filled.
    virtual char* window(qint64& length) = 0;
    virtual void commit(qint64 length) = 0;

    bool computeCrc = false; // only when the member CRC is to be checked
    std::uint32_t crc = 0;
    // The CRC accumulates over the committed bytes in order, starting from 0, which is crc32's own
    // starting value.
    void account(const char* data, qint64 length)
    {
        if (computeCrc)
            crc = std::uint32_t(
                crc32_z(crc, reinterpret_cast<const Bytef*>(data), std::size_t(length)));
    }
};

// Grows towards the expected size as real data arrives, so a hostile size
// field costs no more memory than the data actually inflated.
class TZLBArc2::MemorySink : public TZLBArc2::Sink
{
public:
    // Starts at the smaller of the declared content size and the guess. With a 1000-byte block,
    // ExtractToMemory guesses 1000*16+65536 = 81536, so a claim of 5000000 content bytes starts at
    // 81536 bytes.
    MemorySink(qint64 expected, qint64 firstGuess) : m_expected(expected)
    {
        m_buffer.resize(qsizetype(std::min(expected, firstGuess)));
    }
    char* window(qint64& length) override
    {
        // Grows only when full, to double the used size (at least 64 KiB) but never past the
        // expected size. Once full at the expected size, window returns length 0.
        if (m_used == m_buffer.size()) {
            const qint64 grown = std::min<qint64>(m_expected, std::max<qint64>(m_used * 2, kChunk));
            m_buffer.resize(qsizetype(grown));
        }
        length = m_buffer.size() - m_used;
        return m_buffer.data() + m_used;
    }
    void commit(qint64 length) override
    {
        account(m_buffer.constData() + m_used, length);
        m_used += length;
    }
    // Trims the buffer to the committed bytes and moves it out, leaving the sink empty.
    QByteArray take()
    {
        m_buffer.resize(qsizetype(m_used));
        return std::move(m_buffer);
    }

private:
    QByteArray m_buffer;
    qint64 m_expected;
    qint64 m_used = 0;
};

class TZLBArc2::StreamSink : public TZLBArc2::Sink
{
public:
    // The window is a fixed 64 KiB piece, and each commit writes straight to the device, so memory
    // stays the same whatever the member's size.
    explicit StreamSink(QIODevice& out) : m_out(out), m_chunk(kChunk) {}
    char* window(qint64& length) override
    {
        length = qint64(m_chunk.size());
        return m_chunk.data();
    }
    void commit(qint64 length) override
    {
        account(m_chunk.data(), length);
        writeAll(m_out, m_chunk.data(), length);
    }

private:
    QIODevice& m_out;
    std::vector<char> m_chunk;
};

TZLBArc2::TZLBArc2() = default;

TZLBArc2::~TZLBArc2()
{
    // No progress reports while being destroyed.
    OnProgress = nullptr;
}

// fcDefault, and any value outside the four listed cases, maps to zlib's default level.
int TZLBArc2::zlibLevel(TFileCompressionLevel level)
{
    switch (level) {
    case fcNone:
        return 0;
    case fcFastest:
        return 1;
    case fcMaximum:
        return 9;
    case fcDefault:
        break;
    }
    return Z_DEFAULT_COMPRESSION;
}

void TZLBArc2::progress(const QString& message, qint64 done, qint64 total)
{
    if (!OnProgress)
        return;
    // Rounded percentage: 1 of 3 gives (100+1)/3 = 33, and 2 of 3 gives (200+1)/3 = 67. A total of
    // zero or less reports 100.
    const int percentage = total > 0 ? int((done * 100 + total / 2) / total) : 100;
    // Reports only changes: a large member would otherwise call back per piece.
    if (percentage == m_lastPercentage && message == m_lastProgressText)
        return;
    m_lastPercentage = percentage;
    m_lastProgressText = message;
    OnProgress(message, percentage);
}

void TZLBArc2::finished()
{
    // Resets the change filter so the next operation's first report is never suppressed, then
    // reports the archive name with 0.
    m_lastPercentage = -1;
    m_lastProgressText.clear();
    if (OnProgress)
        OnProgress(m_fileName, 0);
}

// m_base is -1 while no archive is open, so any path that needs a file position fails here instead
// of seeking to a negative offset.
qint64 TZLBArc2::Base() const
{
    if (m_base < 0)
        fail(QStringLiteral("Unknown file position marker"));
    return m_base;
}

// An empty m_fileName is the "not open" state that Count, findForExtraction and checkCanModify
// test.
void TZLBArc2::CloseArchive()
{
    m_entries.clear();
    m_tail = ArchiveTail{};
    m_fileName.clear();
    m_base = -1;
    m_fileSize = 0;
    m_oldFormat = false;
    m_newArchive = false;
    finished();
}

void TZLBArc2::OpenArchive(const QString& fileName)
{
    CloseArchive();
    // An empty name leaves the archive closed, with no error and no OnArchiveOpened.
    if (fileName.isEmpty())
        return;
    m_fileName = fileName;
    try {
        QFile file;
        openArchiveFile(file, fileName, kNotFound);
        readArchive(file);
    } catch (...) {
        // A failed open leaves nothing that looks like an open archive.
        m_entries.clear();
        m_tail = ArchiveTail{};
        m_fileName.clear();
        m_base = -1;
        m_oldFormat = false;
        throw;
    }
    // OnArchiveOpened runs only after the whole archive has been read successfully.
    if (OnArchiveOpened)
        OnArchiveOpened();
    finished();
}

void TZLBArc2::readArchive(QFile& file)
{
    const qint64 size = file.size();
    m_fileSize = size;
    if (size < ArchiveTail::kSize)
        fail(QStringLiteral("The archive is truncated: %1 bytes, less than its tail alone")
                 .arg(size));
    char raw[ArchiveTail::kSize];
    if (!file.seek(size - ArchiveTail::kSize))
        fail(kCorrupted);
    readExactly(file, raw, ArchiveTail::kSize);

    ArchiveTail tail;
    // Format 2 tail: an 8-byte registry offset at 0, the archive CRC at 8, the entry count at 12,
    // the version at 16, the registry size at 20, and the compression flag at 24.
    const std::uint32_t version = readU32(raw + 16);
    if (version == 2) {
        tail.RegistryOffset = readI64(raw);
        tail.ArchiveCRC = readU32(raw + 8);
        tail.EntryCount = readU32(raw + 12);
        tail.FormatVersion = version;
        tail.RegistrySize = readU32(raw + 20);
        tail.RegistryCompressed = std::uint8_t(raw[24]);
    } else if (version == 1 || readU32(raw + 8) == 1) {
        // Format 1 keeps its own version field at offset 8; offset 16 holds its
        // registry offset, so that value alone cannot tell the formats apart.
        m_oldFormat = true;
        // Format 1 tail: the CRC at 0, the count at 4, the version at 8, the registry size at 12,
        // a 32-bit signed registry offset at 16, and the compression flag at 20.
        tail.ArchiveCRC = readU32(raw);
        tail.EntryCount = readU32(raw + 4);
        tail.FormatVersion = readU32(raw + 8);
        tail.RegistrySize = readU32(raw + 12);
        tail.RegistryOffset = std::int32_t(readU32(raw + 16));
        tail.RegistryCompressed = std::uint8_t(raw[20]);
    } else if (version == 0 || version > kMaxFormatVersion) {
        // Versions 1 to 255, other than 1 and 2, are reported as an archive of another format
        // version.
        fail(kNoTail);
    } else {
        fail(QStringLiteral("The archive was created with a different version of ZLBArchive (v%1)")
                 .arg(std::int32_t(version)));
    }

    // The record size fixes how many registry bytes make up each entry.
    const qint64 recordSize = m_oldFormat ? ArchiveEntry::kSizeV1 : ArchiveEntry::kSize;
    const qint64 payload = size - ArchiveTail::kSize;
    // The registry must lie wholly before the tail. Offset and size are compared by subtraction,
    // so their sum is never formed and cannot overflow.
    if (tail.RegistryOffset < 0 || tail.RegistryOffset > payload ||
        qint64(tail.RegistrySize) > payload - tail.RegistryOffset)
        fail(kCorrupted);
    // Example: a payload of 9000, a registry offset of 7000 and a registry size of 500 give a base
    // of 1500. Bytes 0 to 1499 are a prefix, 1500 to 8499 the data area, and 8500 to 8999 the
    // registry.
    const qint64 base = payload - tail.RegistryOffset - qint64(tail.RegistrySize);
    // The byte count the registry must yield. An entry count or size that the stored registry
    // could not hold is refused before anything is read.
    const qint64 registryBytes = qint64(tail.EntryCount) * recordSize;
    const bool compressed = tail.RegistryCompressed == 1;
    if (tail.EntryCount > kMaxEntries ||
        (compressed ? registryBytes > qint64(tail.RegistrySize) * kMaxInflateRatio + kInflateSlack
                    : registryBytes > qint64(tail.RegistrySize)))
        fail(kCorrupted);

    // The archive CRC covers the data area and the registry, from the base up to the tail, so
    // prefix bytes are never checked.
    if (VerifyArchiveCRC) {
        if (!file.seek(base))
            fail(kCorrupted);
        std::vector<char> buffer(static_cast<std::size_t>(kChunk));
        qint64 remaining = payload - base;
        uLong crc = crc32_z(0, nullptr, 0);
        const qint64 total = remaining;
        while (remaining > 0) {
            const qint64 n = std::min<qint64>(remaining, kChunk);
            readExactly(file, buffer.data(), n);
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()), std::size_t(n));
            remaining -= n;
            progress(QStringLiteral("Verifying archive integrity"), total - remaining, total);
        }
        if (std::uint32_t(crc) != tail.ArchiveCRC) {
            m_fileName.clear();
            m_tail = ArchiveTail{};
            fail(kCorrupted);
        }
    }

    if (!file.seek(base + tail.RegistryOffset))
        fail(kCorrupted);
    std::vector<ArchiveEntry> entries;
    // The reservation is capped at 4096, so a large EntryCount costs memory only as records
    // actually decode.
    entries.reserve(std::min<std::size_t>(tail.EntryCount, 4096));
    std::vector<char> record(static_cast<std::size_t>(recordSize));
    if (compressed) {
        ZStream zs(true);
        std::vector<char> input(4096);
        // Inflates straight into the record buffer. A record split across input pieces is
        // completed by later inflate calls, with filled counting its bytes so far.
        qint64 inputLeft = tail.RegistrySize;
        qint64 produced = 0;
        qint64 filled = 0; // bytes of the current record
        while (produced < registryBytes) {
            // Input is refilled only once zlib has taken all of it. Running out of registry bytes
            // before registryBytes are produced means the stream was cut short.
            if (zs.z.avail_in == 0) {
                if (inputLeft == 0)
                    fail(kCorrupted);
                const qint64 n = std::min<qint64>(inputLeft, qint64(input.size()));
                readExactly(file, input.data(), n);
                inputLeft -= n;
                zs.z.next_in = reinterpret_cast<Bytef*>(input.data());
                zs.z.avail_in = uInt(n);
            }
            zs.z.next_out = reinterpret_cast<Bytef*>(record.data() + filled);
            zs.z.avail_out = uInt(recordSize - filled);
            const int rc = inflate(&zs.z, Z_NO_FLUSH);
            const qint64 got = (recordSize - filled) - zs.z.avail_out;
            filled += got;
            produced += got;
            if (filled == recordSize) {
                entries.push_back(ArchiveEntry::readFrom(record.data(), m_oldFormat));
                filled = 0;
            }
            progress(QStringLiteral("Extracting registry"), produced, registryBytes);
            // avail_out never exceeds the current record, and the loop stops at registryBytes, so
            // no entry beyond EntryCount is ever produced. A stream end before that is corruption.
            if (rc == Z_STREAM_END) {
                if (produced < registryBytes)
                    fail(kCorrupted);
                break;
            }
            // Z_BUF_ERROR only means no progress was possible. It is accepted when the input piece
            // is used up, because the next pass reads more.
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.z.avail_in == 0))
                fail(kCorrupted);
        }
    } else {
        for (std::uint32_t i = 0; i < tail.EntryCount; ++i) {
            readExactly(file, record.data(), recordSize);
            entries.push_back(ArchiveEntry::readFrom(record.data(), m_oldFormat));
        }
    }

    // State is assigned only after every record has decoded, so any failure above leaves the
    // fields as CloseArchive reset them.
    m_tail = tail;
    m_base = base;
    m_entries = std::move(entries);
}

// Nothing is written here: the file appears at the first add. A base of 0 puts the data area at
// the start of the file.
void TZLBArc2::CreateArchive(const QString& fileName)
{
    CloseArchive();
    if (QFileInfo::exists(fileName))
        fail(QStringLiteral("%1 already exists in the archive").arg(fileName));
    m_fileName = fileName;
    m_newArchive = true;
    m_base = 0;
    if (OnArchiveOpened)
        OnArchiveOpened();
}

int TZLBArc2::Count() const
{
    if (m_fileName.isEmpty())
        fail(kNotOpen);
    return int(m_entries.size());
}

ArchiveEntry TZLBArc2::Entries(int index) const
{
    if (index < 0 || std::size_t(index) >= m_entries.size())
        fail(QStringLiteral("Index out of bounds"));
    return m_entries[std::size_t(index)];
}

// Builds the name in stored form (backslash folder, without its drive when SavePaths is on, then
// the file name) and compares it case-insensitively with each entry's fullName. Returns the first
// match, or -1 when none matches.
int TZLBArc2::IndexOf(const QString& name) const
{
    QString folder = windowsFolder(folderPart(name));
    if (SavePaths)
        folder = withoutDrive(folder);
    const QString wanted = folder + namePart(name);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].fullName().compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Unlike IndexOf, the name is compared as given, with no folder or drive conversion.
int TZLBArc2::findForExtraction(const QString& name) const
{
    if (m_fileName.isEmpty())
        fail(kNotOpen);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].fullName().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    fail(QStringLiteral("%1 not found in archive").arg(name));
}

void TZLBArc2::ExtractToStream(const QString& name, QIODevice& stream)
{
    // The entry is copied, so extraction works on its own values.
    const ArchiveEntry entry = m_entries[std::size_t(findForExtraction(name))];
    StreamSink sink(stream);
    extractEntry(entry, sink, false);
}

QByteArray TZLBArc2::ExtractToMemory(const QString& name)
{
    const ArchiveEntry entry = m_entries[std::size_t(findForExtraction(name))];
    // Checked before the sink is built, so corrupt sizes fail before the initial guess is
    // allocated.
    checkBlock(entry);
    // Text tables compress a few times at most: guess generously, grow if needed.
    MemorySink sink(entry.ContentSize, entry.blockSize() * 16 + kChunk);
    extractEntry(entry, sink, true);
    return sink.take();
}

// A member's block must lie inside the data area and its sizes must agree
// with its storage method before anything is read or allocated for it.
void TZLBArc2::checkBlock(const ArchiveEntry& e) const
{
    const qint64 block = e.blockSize();
    // Before its first write, a new archive has no data area, so dataArea is 0. Otherwise blocks
    // must lie between DataOffset 0 and RegistryOffset.
    const qint64 dataArea = m_newArchive ? 0 : m_tail.RegistryOffset;
    // Bounds use subtraction so DataOffset plus block is never formed. Example: a 100-byte block
    // at offset 950 fails against a data area of 1000, since 100 > 1000-950.
    bool ok = e.ContentSize >= 0 && e.CompressedSize >= 0 && e.EncryptedSize >= 0 &&
              e.DataOffset >= 0 && block >= 0 && e.DataOffset <= dataArea &&
              block <= dataArea - e.DataOffset;
    if (ok) {
        switch (e.StorageMethod) {
        case ArchiveEntry::Stored:
            ok = e.ContentSize <= block;
            break;
        case ArchiveEntry::Compressed:
            ok = e.ContentSize <= block * kMaxInflateRatio + kInflateSlack;
            break;
        case ArchiveEntry::StoredEncrypted:
            // Encrypted blocks carry 24 bytes beyond the plaintext, matching plainSize =
            // EncryptedSize - 24 in extractEntry.
            ok = e.EncryptedSize >= 24 && e.ContentSize <= block - 24;
            break;
        case ArchiveEntry::CompressedEncrypted:
            ok = e.EncryptedSize >= 24 &&
                 e.ContentSize <= (block - 24) * kMaxInflateRatio + kInflateSlack;
            break;
        default:
            ok = false;
        }
    }
    if (!ok)
        fail(kCorrupted);
}

void TZLBArc2::extractEntry(const ArchiveEntry& entry, Sink& sink, bool toMemory)
{
    checkBlock(entry);
    // The sink computes a CRC only when member CRCs are to be verified.
    sink.computeCrc = VerifyFileCRC;
    QFile file;
    openArchiveFile(file, m_fileName, kNotFound);
    if (file.size() != m_fileSize)
        fail(kCorrupted); // changed under us since it was opened
    if (!file.seek(Base() + entry.DataOffset))
        fail(kCorrupted);

    if (!entry.encrypted()) {
        decode(entry, file, entry.blockSize(), sink);
    } else {
        if (Password.trimmed().isEmpty())
            fail(QStringLiteral("No password given for encrypted file"));
        if (!OnDecryptStream)
            fail(QStringLiteral("No decryption algorithm found"));
        const qint64 plainSize = entry.EncryptedSize - 24;
        // Decrypted data stays in memory when extracting to memory or when it fits MaxMemoryUsage
        // megabytes: 8 allows 8*1048576 = 8388608 bytes. A negative setting counts as 0, so then
        // only an empty plaintext fits.
        const bool inMemory =
            toMemory || plainSize <= qint64(std::max(MaxMemoryUsage, 0)) * 1048576;
        std::unique_ptr<QIODevice> plain;
        QByteArray plainBytes;
        if (inMemory) {
            plainBytes.reserve(qsizetype(plainSize));
            auto buffer = std::make_unique<QBuffer>(&plainBytes);
            buffer->open(QIODevice::ReadWrite);
            plain = std::move(buffer);
        } else {
            plain = makeIntermediate(false, TempDirectory);
        }
        // The decryptor gets the archive positioned at the block start plus EncryptedSize.
        // Whatever it leaves in plain, however many bytes, is rewound and becomes decode's input.
        OnDecryptStream(file, *plain, entry.EncryptedSize, Password);
        const qint64 produced = plain->size();
        if (!plain->seek(0))
            fail(kCorrupted);
        decode(entry, *plain, produced, sink);
    }
    file.close();

    // The CRC is checked only after every byte has gone to the sink, so a stream sink has already
    // written the data when this check fails.
    if (VerifyFileCRC && sink.crc != entry.MemberCRC)
        fail(QStringLiteral("%1 failed CRC check").arg(entry.MemberName));
    finished();
}

// Moves ContentSize bytes into the sink, reading no more than available bytes from the input.
// Stored members are copied window by window, and compressed members are inflated window by
// window.
void TZLBArc2::decode(const ArchiveEntry& entry, QIODevice& input, qint64 available, Sink& sink)
{
    const qint64 total = entry.ContentSize;
    const QString text = QStringLiteral("Extracting %1").arg(entry.MemberName);
    qint64 produced = 0;
    const bool compressed = entry.StorageMethod == ArchiveEntry::Compressed ||
                            entry.StorageMethod == ArchiveEntry::CompressedEncrypted;
    if (!compressed) {
        // A stored member must fit its input, so a content size larger than the available bytes
        // fails before anything is read.
        if (total > available)
            fail(kCorrupted);
        while (produced < total) {
            qint64 length = 0;
            char* out = sink.window(length);
            length = std::min(length, total - produced);
            readExactly(input, out, length);
            sink.commit(length);
            produced += length;
            progress(text, produced, total);
        }
        return;
    }

    ZStream zs(true);
    std::vector<char> in(static_cast<std::size_t>(kChunk));
    // Input is limited to available, so inflate never reads past the member's block.
    qint64 inputLeft = available;
    while (produced < total) {
        if (zs.z.avail_in == 0) {
            if (inputLeft == 0)
                inflateFailed(zs.z);
            const qint64 n = std::min<qint64>(inputLeft, kChunk);
            readExactly(input, in.data(), n);
            inputLeft -= n;
            zs.z.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.z.avail_in = uInt(n);
        }
        qint64 length = 0;
        char* out = sink.window(length);
        // Also capped at 2^30 so the length fits zlib's unsigned avail_out.
        length = std::min<qint64>({length, total - produced, qint64(1) << 30});
        zs.z.next_out = reinterpret_cast<Bytef*>(out);
        zs.z.avail_out = uInt(length);
        const int rc = inflate(&zs.z, Z_NO_FLUSH);
        const qint64 got = length - zs.z.avail_out;
        if (got > 0)
            sink.commit(got);
        produced += got;
        progress(text, produced, total);
        if (rc == Z_STREAM_END) {
            if (produced < total)
                inflateFailed(zs.z);
            break;
        }
        // As with the registry, Z_BUF_ERROR is tolerated only when the input piece is exhausted
        // and more can be read.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.z.avail_in == 0))
            inflateFailed(zs.z);
    }
}

// Writing requires an open format 2 archive, because rewrite always writes format 2 records and a
// format 2 tail.
void TZLBArc2::checkCanModify() const
{
    if (m_fileName.isEmpty())
        fail(kNotOpen);
    if (m_oldFormat)
        fail(QStringLiteral("The specified archive file was created by an older version of "
                            "ZLBArchive.\r\nPlease convert this archive before trying to "
                            "modify/update it"));
}

void TZLBArc2::AddFromStream(const QString& name, QIODevice& source, bool encrypt)
{
    checkCanModify();
    // Adding refuses a name that already matches an entry through IndexOf.
    if (IndexOf(name) >= 0)
        fail(QStringLiteral("%1 already exists in the archive").arg(name));
    rewrite(-1, name, source, encrypt);
}

void TZLBArc2::UpdateFromStream(const QString& name, QIODevice& source, bool encrypt)
{
    checkCanModify();
    const int index = IndexOf(name);
    if (index < 0)
        fail(QStringLiteral("%1 not found in archive").arg(name));
    rewrite(index, name, source, encrypt);
}

// Builds the complete new archive in the replacement file: kept prefix and blocks, the new block,
// any blocks that move, then a compressed registry and the tail. Finally it replaces the archive
// and reopens it.
void TZLBArc2::rewrite(int updateIndex, const QString& name, QIODevice& source, bool encrypt)
{
    const qint64 base = Base();
    const QString unableToOpen = QStringLiteral("Unable to open archive %1").arg(m_fileName);
    std::unique_ptr<FileReplacement> replacement;
    try {
        // FileReplacement supplies the output file through file(), and commit later puts it in
        // place of the archive.
        replacement = std::make_unique<FileReplacement>(m_fileName, QByteArrayLiteral("ZLB"));
    } catch (const HostFileError&) {
        fail(unableToOpen);
    }
    QFile& temp = replacement->file();

    // Works on a copy of the registry. m_entries changes only when OpenArchive rereads the
    // finished file.
    std::vector<ArchiveEntry> entries = m_entries;
    QFile old;
    if (!m_newArchive) {
        openArchiveFile(old, m_fileName, unableToOpen);
        // The old file must still have the size seen at open, or its offsets no longer describe
        // it.
        if (old.size() != m_fileSize)
            fail(kCorrupted);
    }

    // Copies one block from the old file and rebases its DataOffset to where the block lands in
    // the new file.
    auto copyBlock = [&](ArchiveEntry& e) {
        checkBlock(e);
        if (!old.seek(base + e.DataOffset))
            fail(kCorrupted);
        e.DataOffset = temp.pos() - base;
        copyBytes(old, temp, e.blockSize());
    };

    // Prefix and the untouched front of the data area, byte for byte.
    std::size_t firstRewritten = entries.size();
    if (!m_newArchive) {
        // With no update, everything up to the registry is kept byte for byte, and the new block
        // is appended after it.
        qint64 keep = base + m_tail.RegistryOffset;
        if (updateIndex >= 0) {
            const qint64 offset = entries[std::size_t(updateIndex)].DataOffset;
            // Everything before the updated block is kept in place only if every earlier entry
            // ends at or before that block's start. Example: entries at 0 (size 100) and 100 (size
            // 50), updating index 1: entry 0 ends at 100 <= 100, so the file up to base+100 is
            // kept. Otherwise only the prefix up to base is kept.
            bool ordered = offset >= 0 && offset <= m_tail.RegistryOffset;
            for (int j = 0; j < updateIndex && ordered; ++j)
                ordered =
                    entries[std::size_t(j)].DataOffset + entries[std::size_t(j)].blockSize() <=
                    offset;
            keep = base + (ordered ? offset : 0);
            firstRewritten = ordered ? std::size_t(updateIndex) : 0;
        }
        if (!old.seek(0))
            fail(kCorrupted);
        copyBytes(old, temp, keep);
    }

    // The new block, produced from the source.
    ArchiveEntry fresh;
    {
        // The source is always read from its start, whatever its current position.
        if (!source.seek(0))
            fail(QStringLiteral("Read error: %1").arg(source.errorString()));
        const qint64 sourceSize = source.size();
        // Compressed output is staged in memory when the source fits MaxMemoryUsage megabytes, and
        // in a temporary file otherwise.
        const bool inMemory = sourceSize <= qint64(std::max(MaxMemoryUsage, 0)) * 1048576;
        std::unique_ptr<QIODevice> intermediate = makeIntermediate(inMemory, TempDirectory);

        const QString text = QStringLiteral("Updating %1").arg(name);
        ZStream zs(false, zlibLevel(CompressionLevel));
        std::vector<char> in(static_cast<std::size_t>(kChunk));
        std::vector<char> out(static_cast<std::size_t>(kChunk));
        uLong crc = crc32_z(0, nullptr, 0);
        qint64 read = 0;
        int flush = Z_NO_FLUSH;
        // The source is always deflated completely first. The packed size then decides whether the
        // compressed or the original bytes are stored.
        do {
            const qint64 n = source.read(in.data(), kChunk);
            if (n < 0)
                fail(QStringLiteral("Read error: %1").arg(source.errorString()));
            read += n;
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(in.data()), std::size_t(n));
            // Finishing is requested with the last piece: when read returns 0, or when the bytes
            // read reach the reported size.
            flush = (n == 0 || read >= sourceSize) ? Z_FINISH : Z_NO_FLUSH;
            zs.z.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.z.avail_in = uInt(n);
            // deflate is called again until it leaves output space unused, which means it has
            // consumed all input for this flush mode.
            do {
                zs.z.next_out = reinterpret_cast<Bytef*>(out.data());
                zs.z.avail_out = uInt(out.size());
                if (deflate(&zs.z, flush) == Z_STREAM_ERROR)
                    fail(QStringLiteral("zlib compression failed"));
                writeAll(*intermediate, out.data(), qint64(out.size()) - zs.z.avail_out);
            } while (zs.z.avail_out == 0);
            progress(text, read, sourceSize);
        } while (flush != Z_FINISH);
        // The bytes read must equal the reported size, so a source that ended early or gave more
        // than its size fails.
        if (read != sourceSize)
            fail(QStringLiteral("Read error: %1").arg(source.errorString()));

        const QString folder =
            SavePaths ? withoutDrive(windowsFolder(folderPart(name))) : QString();
        // Names are cut to 255 characters.
        fresh.MemberName = namePart(name).left(255);
        fresh.MemberPath = folder;
        fresh.MemberCRC = std::uint32_t(crc);
        fresh.ContentSize = sourceSize;
        fresh.DataOffset = temp.pos() - base;
        const qint64 packed = intermediate->size();
        // Compression is kept only when it saves at least one byte: a 1000-byte source that packs
        // to 1000 bytes or more is stored as is.
        const bool smaller = sourceSize > packed;

        // Encryption happens only when requested and an encryptor is set. Otherwise the member is
        // written unencrypted.
        if (encrypt && OnEncryptStream) {
            if (smaller) {
                intermediate->seek(0);
                OnEncryptStream(*intermediate, temp, Password);
                fresh.CompressedSize = packed;
                // EncryptedSize is measured as how far the encryptor advanced the new file from
                // the block's start.
                fresh.EncryptedSize = temp.pos() - base - fresh.DataOffset;
                fresh.StorageMethod = ArchiveEntry::CompressedEncrypted;
                fresh.LevelUsed = std::uint8_t(CompressionLevel);
            } else {
                std::unique_ptr<QIODevice> sealed = makeIntermediate(inMemory, TempDirectory);
                source.seek(0);
                OnEncryptStream(source, *sealed, Password);
                // Here EncryptedSize is the staged result's size, and the staged bytes are then
                // copied into the new file.
                fresh.EncryptedSize = sealed->size();
                sealed->seek(0);
                copyBytes(*sealed, temp, fresh.EncryptedSize);
                fresh.StorageMethod = ArchiveEntry::StoredEncrypted;
                fresh.LevelUsed = 0;
            }
        } else if (smaller) {
            intermediate->seek(0);
            copyBytes(*intermediate, temp, packed);
            fresh.CompressedSize = packed;
            fresh.StorageMethod = ArchiveEntry::Compressed;
            fresh.LevelUsed = std::uint8_t(CompressionLevel);
        } else {
            source.seek(0);
            copyBytes(source, temp, sourceSize);
            fresh.StorageMethod = ArchiveEntry::Stored;
            fresh.LevelUsed = 0;
        }
    }

    if (updateIndex < 0) {
        entries.push_back(fresh);
    } else {
        // Earlier blocks that were not kept in place are copied after the new block, followed by
        // every later block. The new entry takes the old one's registry index.
        for (std::size_t j = firstRewritten; j < std::size_t(updateIndex); ++j)
            copyBlock(entries[j]);
        // The member keeps its stored name and folder.
        fresh.MemberName = entries[std::size_t(updateIndex)].MemberName;
        fresh.MemberPath = entries[std::size_t(updateIndex)].MemberPath;
        entries[std::size_t(updateIndex)] = fresh;
        for (std::size_t j = std::size_t(updateIndex) + 1; j < entries.size(); ++j)
            copyBlock(entries[j]);
    }
    if (OnFileAddUpdate) {
        // The callback gets local copies of the stored path and name, so changes it makes to them
        // are not saved.
        QString path = fresh.MemberPath;
        QString file = fresh.MemberName;
        OnFileAddUpdate(path, file);
    }
    old.close();

    // Registry and tail.
    ArchiveTail tail;
    // The registry starts right after the last block, measured from the base.
    tail.RegistryOffset = temp.pos() - base;
    {
        // Records are always written at the format 2 size and compressed as one zlib stream, so
        // the tail's flag is always 1.
        QByteArray registry(qsizetype(entries.size()) * ArchiveEntry::kSize, '\0');
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i].writeTo(registry.data() + qsizetype(i) * ArchiveEntry::kSize);
        uLongf packedSize = compressBound(uLong(registry.size()));
        std::vector<char> packed(packedSize);
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                      reinterpret_cast<const Bytef*>(registry.constData()), uLong(registry.size()),
                      zlibLevel(CompressionLevel)) != Z_OK)
            fail(QStringLiteral("zlib compression failed"));
        progress(QStringLiteral("Writing archive registry"), 1, 1);
        writeAll(temp, packed.data(), qint64(packedSize));
    }
    tail.RegistrySize = std::uint32_t(temp.pos() - base - tail.RegistryOffset);
    tail.RegistryCompressed = 1;
    tail.EntryCount = std::uint32_t(entries.size());
    tail.FormatVersion = 2;
    {
        // The CRC is taken over the new file from the base to its current end (the data area plus
        // the registry), the range readArchive verifies, after a flush and a seek back to the
        // base.
        if (!temp.flush() || !temp.seek(base))
            fail(QStringLiteral("Write error: %1").arg(temp.errorString()));
        uLong crc = crc32_z(0, nullptr, 0);
        std::vector<char> buffer(static_cast<std::size_t>(kChunk));
        qint64 n;
        while ((n = temp.read(buffer.data(), kChunk)) > 0)
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()), std::size_t(n));
        tail.ArchiveCRC = std::uint32_t(crc);
    }
    char raw[ArchiveTail::kSize] = {};
    putI64(raw, tail.RegistryOffset);
    putU32(raw + 8, tail.ArchiveCRC);
    putU32(raw + 12, tail.EntryCount);
    putU32(raw + 16, tail.FormatVersion);
    putU32(raw + 20, tail.RegistrySize);
    raw[24] = char(tail.RegistryCompressed);
    // Reading for the CRC moved the position, so the tail is written after seeking to the end.
    if (!temp.seek(temp.size()))
        fail(QStringLiteral("Write error: %1").arg(temp.errorString()));
    writeAll(temp, raw, ArchiveTail::kSize);
    // Readers of the format seek with 32-bit offsets: a larger file would be
    // unreadable to them, so it is never written.
    if (temp.size() > kMaxArchiveSize)
        fail(QStringLiteral("The archive would exceed 2 GiB"));
    if (!temp.flush())
        fail(QStringLiteral("Write error: %1").arg(temp.errorString()));

    if (OnProgress)
        OnProgress(QStringLiteral("Moving and renaming the temporary file"), 0);
    try {
        replacement->commit(SyncWrites);
    } catch (const HostFileError& e) {
        fail(QString::fromStdString(e.what()));
    }

    // Reopens from a copy of the name, because OpenArchive first clears m_fileName through
    // CloseArchive, which would empty a reference to it.
    OpenArchive(QString(m_fileName));
}

} // namespace veridon
