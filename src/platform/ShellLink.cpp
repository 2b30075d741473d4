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
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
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

} // namespace

std::optional<QString> shellLinkTarget(std::span<const std::uint8_t> bytes)
{
    const ByteReader link(bytes);
    std::uint32_t headerSize = 0, flags = 0;
    if (!link.u32(0, headerSize) || headerSize != kHeaderSize || !link.fits(0, kHeaderSize) ||
        !link.u32(kFlagsOffset, flags))
        return std::nullopt;
    const auto clsid = link.slice(4, kLinkClsid.size());
    if (!std::equal(clsid.begin(), clsid.end(), kLinkClsid.begin()))
        return std::nullopt;

    std::uint64_t at = kHeaderSize;
    if (flags & kHasLinkTargetIdList) {
        std::uint16_t idListSize = 0;
        if (!link.u16(at, idListSize))
            return std::nullopt;
        at += 2 + std::uint64_t(idListSize);
    }
    if (!(flags & kHasLinkInfo) || (flags & kForceNoLinkInfo))
        return std::nullopt;
    std::uint32_t infoSize = 0;
    if (!link.u32(at, infoSize) || !link.fits(at, infoSize))
        return std::nullopt;
    return localPath(ByteReader(link.slice(at, infoSize)));
}

} // namespace veridon
