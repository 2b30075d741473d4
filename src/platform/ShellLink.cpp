#include "platform/ShellLink.h"

#include "platform/ByteReader.h"

#include <algorithm>
#include <array>

namespace veridon {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
// {00021401-0000-0000-C000-000000000046} as stored.
constexpr std::array<std::uint8_t, 16> kLinkClsid = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint64_t kFlagsOffset = 0x14;

// LinkFlags
constexpr std::uint32_t kHasLinkTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
constexpr std::uint32_t kHasExpString = 0x200;
// The environment-variables data block: its size, signature and the offsets
// of its two fixed-size texts.
constexpr std::uint32_t kEnvironmentBlockSize = 0x314;
constexpr std::uint32_t kEnvironmentBlockSignature = 0xA0000001;
constexpr std::uint64_t kEnvironmentAnsiOffset = 8;
constexpr std::uint64_t kEnvironmentUnicodeOffset = 8 + 260;
// LinkInfoFlags
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
// A LinkInfo header this long or longer carries the Unicode offsets.
constexpr std::uint32_t kUnicodeHeaderSize = 0x24;

// A zero-terminated single-byte text at `offset` of `info`; nothing when the
// zero is missing.
std::optional<QString> ansiText(const ByteReader& info, std::uint64_t offset)
{
    const auto bytes = info.bytes();
    for (std::uint64_t at = offset; at < bytes.size(); ++at) {
        if (bytes[at] == 0)
            return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data() + offset),
                                       qsizetype(at - offset));
    }
    return std::nullopt;
}

std::optional<QString> unicodeText(const ByteReader& info, std::uint64_t offset)
{
    QString text;
    for (std::uint64_t at = offset;; at += 2) {
        std::uint16_t unit = 0;
        if (!info.u16(at, unit))
            return std::nullopt;
        if (unit == 0)
            return text;
        text.append(QChar(unit));
    }
}

std::optional<QString> localPath(const ByteReader& info)
{
    std::uint32_t headerSize = 0, flags = 0, baseOffset = 0, suffixOffset = 0;
    if (!info.u32(4, headerSize) || !info.u32(8, flags) || !info.u32(16, baseOffset) ||
        !info.u32(24, suffixOffset))
        return std::nullopt;
    if (!(flags & kVolumeIdAndLocalBasePath) || headerSize < 0x1C || headerSize > info.size())
        return std::nullopt;
    std::optional<QString> base, suffix;
    std::uint32_t baseUnicode = 0, suffixUnicode = 0;
    if (headerSize >= kUnicodeHeaderSize && info.u32(28, baseUnicode) &&
        info.u32(32, suffixUnicode) && baseUnicode != 0) {
        base = unicodeText(info, baseUnicode);
        suffix = suffixUnicode != 0 ? unicodeText(info, suffixUnicode) : QString();
    } else {
        base = ansiText(info, baseOffset);
        suffix = suffixOffset != 0 ? ansiText(info, suffixOffset) : QString();
    }
    if (!base || !suffix || base->isEmpty())
        return std::nullopt;
    // The suffix continues the base path ("C:\" + "dir\x.exe", or a share's
    // remainder); a separator is supplied only where neither side has one.
    if (!suffix->isEmpty() && !base->endsWith(QLatin1Char('\\')) &&
        !suffix->startsWith(QLatin1Char('\\')))
        return *base + QLatin1Char('\\') + *suffix;
    return *base + *suffix;
}

// The texts of a fixed-size field: up to the first zero, or the whole field.
QString boundedAnsi(std::span<const std::uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                               qsizetype(end - bytes.begin()));
}

QString boundedUnicode(const ByteReader& block, std::uint64_t offset, std::uint64_t units)
{
    QString text;
    std::uint16_t unit = 0;
    for (std::uint64_t i = 0; i < units && block.u16(offset + 2 * i, unit) && unit != 0; ++i)
        text.append(QChar(unit));
    return text;
}

// The parts of a link, located: where the LinkInfo structure and the extra
// data begin (0 when absent or unknown).
struct LinkLayout
{
    std::uint32_t flags = 0;
    std::uint64_t linkInfo = 0;
    std::uint64_t extraData = 0;
};

std::optional<LinkLayout> layoutOf(const ByteReader& link)
{
    std::uint32_t headerSize = 0;
    LinkLayout layout;
    if (!link.u32(0, headerSize) || headerSize != kHeaderSize || !link.fits(0, kHeaderSize) ||
        !link.u32(kFlagsOffset, layout.flags))
        return std::nullopt;
    const auto clsid = link.slice(4, kLinkClsid.size());
    if (!std::equal(clsid.begin(), clsid.end(), kLinkClsid.begin()))
        return std::nullopt;

    std::uint64_t at = kHeaderSize;
    if (layout.flags & kHasLinkTargetIdList) {
        std::uint16_t idListSize = 0;
        if (!link.u16(at, idListSize))
            return std::nullopt;
        at += 2 + std::uint64_t(idListSize);
    }
    if (layout.flags & kHasLinkInfo) {
        std::uint32_t infoSize = 0;
        if (!link.u32(at, infoSize) || !link.fits(at, infoSize))
            return std::nullopt;
        layout.linkInfo = at;
        at += infoSize;
    }
    // The string data: each a count of characters, then the characters. Cut
    // short, it leaves the extra data unknown, and the LinkInfo still counts.
    const std::uint64_t charSize = (layout.flags & kIsUnicode) ? 2 : 1;
    for (const std::uint32_t present :
         {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation}) {
        if (!(layout.flags & present))
            continue;
        std::uint16_t count = 0;
        if (!link.u16(at, count))
            return layout;
        at += 2 + charSize * count;
    }
    layout.extraData = at;
    return layout;
}

} // namespace

std::optional<QString> shellLinkTarget(std::span<const std::uint8_t> bytes)
{
    const ByteReader link(bytes);
    const std::optional<LinkLayout> layout = layoutOf(link);
    if (!layout || !layout->linkInfo || (layout->flags & kForceNoLinkInfo))
        return std::nullopt;
    std::uint32_t infoSize = 0;
    link.u32(layout->linkInfo, infoSize);
    return localPath(ByteReader(link.slice(layout->linkInfo, infoSize)));
}

std::optional<QString> shellLinkEnvironmentTarget(std::span<const std::uint8_t> bytes)
{
    const ByteReader link(bytes);
    const std::optional<LinkLayout> layout = layoutOf(link);
    if (!layout || !(layout->flags & kHasExpString) || !layout->extraData)
        return std::nullopt;
    // Blocks follow one another until one shorter than its own size field.
    for (std::uint64_t at = layout->extraData;;) {
        std::uint32_t size = 0, signature = 0;
        if (!link.u32(at, size) || size < 8 || !link.fits(at, size) || !link.u32(at + 4, signature))
            return std::nullopt;
        if (signature == kEnvironmentBlockSignature) {
            if (size != kEnvironmentBlockSize)
                return std::nullopt;
            const ByteReader block(link.slice(at, size));
            QString target = boundedUnicode(block, kEnvironmentUnicodeOffset, 260);
            if (target.isEmpty())
                target = boundedAnsi(block.slice(kEnvironmentAnsiOffset, 260));
            if (target.isEmpty())
                return std::nullopt;
            return target;
        }
        at += size;
    }
}

} // namespace veridon
