#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>

namespace veridon {

// One image of an executable's icon, ready for an image decoder: a PNG file as
// stored, or a device-independent bitmap wrapped in a one-image ICO file.
struct PeIcon
{
    enum class Format
    {
        Png,
        Ico,
    };
    Format format = Format::Ico;
    QByteArray file;
    int width = 0;
    int height = 0;
    int bitCount = 0;
};

// The icons of an image larger than this are refused: no icon group can name
// a larger one, and a decoder must never be asked to allocate what a header
// claims.
inline constexpr int kMaxIconSide = 256;

// The image of the executable's first icon group (RT_GROUP_ICON, then its
// RT_ICON entries) that best fits a square of `side` pixels, as
// PrivateExtractIcons picks it: that very size with the most colours, else the
// smallest larger one, else the largest. Sizes and colour depths are read from
// the images themselves, never from the group's claims; an entry whose image is
// missing, truncated or not a PNG or a plain bitmap is passed over. Nothing when
// no entry is usable.
std::optional<PeIcon> firstIcon(std::span<const std::uint8_t> image, int side);

} // namespace veridon
