#pragma once

#include <QtGlobal>

namespace veridon {

// The colours of the Status and Protect pages, as Windows colour values
// (0x00BBGGRR).
enum class StatusColour : quint32
{
    Black = 0,
    White = 0xFFFFFF,
    Green = 0x008000,   // "ON"
    DarkRed = 0x0004B4, // "OFF" and warnings
    Grey = 0x575959,    // neutral product names
    Orange = 0x0099FF,  // an antivirus product that is out of date
};

// The same colour as 0xRRGGBB, for drawing.
constexpr quint32 rgbOf(StatusColour colour)
{
    const auto value = quint32(colour);
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

} // namespace veridon
