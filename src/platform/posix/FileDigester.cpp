/*
 * Computes MD5 hex digests with OpenSSL, for byte spans, for piecewise input and for whole files.
 * It also loads small files into memory and tests whether a file starts like a PE image. All file
 * access goes through RegularFile, which reads only regular files. Impl holds one digest context
 * and one buffer that every call shares. Because of that, a span returned by load stays valid only
 * until the next load or fileDigest call overwrites or reallocates the buffer.
 */
#include "platform/FileDigester.h"

#include "platform/PeImage.h"
#include "platform/posix/OpenRegularFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace veridon {
namespace {

// Files are read 1 MiB at a time.
constexpr std::size_t kChunk = 1 << 20;

// An open regular file, closed on scope exit; never a FIFO or device.
class RegularFile
{
public:
    explicit RegularFile(const QString& hostPath)
    {
        struct stat info
        {
        };
        int error = 0;
        m_fd = openRegularFile(QFile::encodeName(hostPath).constData(), info, error);
        if (m_fd.isValid())
            m_size = static_cast<std::uint64_t>(info.st_size);
    }

    bool isOpen() const { return m_fd.isValid(); }
    std::uint64_t size() const { return m_size; }
    int fd() const { return m_fd.get(); }

    // Reads up to `length` bytes at `offset`; the count read, or -1 on error.
    ssize_t readAt(std::uint8_t* out, std::size_t length, std::uint64_t offset) const
    {
        std::size_t done = 0;
        // EINTR is retried and short reads continue, so a count below `length` means end of file.
        // For example, asking 64 bytes of a 40-byte file returns 40.
        while (done < length) {
            const ssize_t got =
                ::pread(m_fd.get(), out + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return static_cast<ssize_t>(done);
    }

private:
    UniqueFd m_fd;
    std::uint64_t m_size = 0;
};

} // namespace

struct FileDigester::Impl
{
    // EVP_MD_fetch returns null when no provider offers MD5. begin then fails, and every digest
    // comes back as an empty string.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::vector<std::uint8_t> buffer;
    bool begun = false; // a piecewise digest is under way and sound

    ~Impl()
    {
        EVP_MD_CTX_free(context);
        EVP_MD_free(md5);
    }

    bool begin() { return md5 && context && EVP_DigestInit_ex(context, md5, nullptr) == 1; }
    QString finish()
    {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        // If finalising fails, the result is an empty string rather than a partial digest.
        if (EVP_DigestFinal_ex(context, value, &length) != 1)
            return {};
        return FileDigester::digestText({value, length});
    }
};

FileDigester::FileDigester() : m_impl(std::make_unique<Impl>()) {}
FileDigester::~FileDigester() = default;

QString FileDigester::digestText(std::span<const std::uint8_t> digest)
{
    static const char kDigits[] = "0123456789abcdef";
    // Each byte becomes two lowercase hex digits, so 0x3f gives "3f" and a 16-byte MD5 gives 32
    // characters.
    QString text(static_cast<qsizetype>(digest.size()) * 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (const std::uint8_t byte : digest) {
        *out++ = QLatin1Char(kDigits[byte >> 4]);
        *out++ = QLatin1Char(kDigits[byte & 15]);
    }
    return text;
}

QString FileDigester::digest(std::span<const std::uint8_t> bytes)
{
    if (!m_impl->begin() || EVP_DigestUpdate(m_impl->context, bytes.data(), bytes.size()) != 1)
        return {};
    return m_impl->finish();
}

void FileDigester::begin()
{
    // If initialising fails, begun stays false: later updates are ignored and finish returns an
    // empty string.
    m_impl->begun = m_impl->begin();
}

void FileDigester::update(std::span<const std::uint8_t> bytes)
{
    if (m_impl->begun)
        m_impl->begun = EVP_DigestUpdate(m_impl->context, bytes.data(), bytes.size()) == 1;
}

QString FileDigester::finish()
{
    // begun is reset here, so a second finish without a new begin returns an empty string.
    return std::exchange(m_impl->begun, false) ? m_impl->finish() : QString();
}

QString FileDigester::fileDigest(const QString& hostPath)
{
    if (!m_impl->begin())
        return {};
    const RegularFile file(hostPath);
    // A file that cannot be opened, or is not regular, hashes the same as an empty one.
    if (!file.isOpen() || file.size() == 0)
        return m_impl->finish();
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    if (m_impl->buffer.size() < kChunk)
        m_impl->buffer.resize(kChunk);
    // The whole file is hashed, also beyond 4 GiB.
    for (std::uint64_t offset = 0;;) {
        // The loop runs until readAt returns 0, not up to size(), so a file that grew after
        // opening is hashed to its new end.
        const ssize_t got = file.readAt(m_impl->buffer.data(), kChunk, offset);
        if (got < 0) {
            // Unreadable content counts as no content.
            return digest({});
        }
        if (got == 0)
            break;
        EVP_DigestUpdate(m_impl->context, m_impl->buffer.data(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return m_impl->finish();
}

std::optional<std::span<const std::uint8_t>> FileDigester::load(const QString& hostPath,
                                                                std::uint64_t maxBytes)
{
    const RegularFile file(hostPath);
    // The limit is checked against the size seen at open, before anything is read.
    if (!file.isOpen() || file.size() > maxBytes)
        return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(file.size());
    if (m_impl->buffer.size() < size)
        m_impl->buffer.resize(size);
    const ssize_t got = file.readAt(m_impl->buffer.data(), size, 0);
    if (got < 0)
        return std::nullopt;
    // A file that shrank meanwhile yields what is there.
    return std::span<const std::uint8_t>(m_impl->buffer.data(), static_cast<std::size_t>(got));
}

bool isExecutableImageFile(const QString& hostPath)
{
    const RegularFile file(hostPath);
    if (!file.isOpen() || file.size() < 200)
        return false;
    std::uint8_t head[64];
    // The first 64 bytes must be readable and start with "MZ".
    if (file.readAt(head, sizeof head, 0) != sizeof head || head[0] != 'M' || head[1] != 'Z')
        return false;
    // Bytes 60 to 63 form a little-endian offset, so bytes 80 00 00 00 give 0x80.
    const std::uint32_t peOffset = std::uint32_t(head[60]) | (std::uint32_t(head[61]) << 8) |
                                   (std::uint32_t(head[62]) << 16) |
                                   (std::uint32_t(head[63]) << 24);
    std::uint8_t nt[248];
    // All 248 bytes at that offset must be readable, and they must start with 'P', 'E', 0, 0.
    if (file.readAt(nt, sizeof nt, peOffset) != sizeof nt)
        return false;
    return nt[0] == 'P' && nt[1] == 'E' && nt[2] == 0 && nt[3] == 0;
}

} // namespace veridon
