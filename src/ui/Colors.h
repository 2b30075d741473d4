#pragma once

#include <QColor>

namespace veridon::ui {

// Colours are given as Windows COLORREF numbers (0x00BBGGRR).
QColor fromColorRef(quint32 colorRef);

namespace Palette {
constexpr quint32 kGreen = 32768;            // "ON", removed rows
constexpr quint32 kOrange = 39423;           // risk level 1, outdated products
constexpr quint32 kDarkRed = 1204;           // "OFF", warnings, risk level 2
constexpr quint32 kGrey = 5724505;           // neutral product names
constexpr quint32 kNavigationIdle = 7040366; // labels of the pages not shown
constexpr quint32 kNavigationActive = 0xFFFFFF;
constexpr quint32 kEvenRow = 15986404; // results rows 0, 2, 4 ...
constexpr quint32 kOddRow = 0xFFFFFF;
constexpr quint32 kInfected = 255; // first detection during a scan
} // namespace Palette

} // namespace veridon::ui
