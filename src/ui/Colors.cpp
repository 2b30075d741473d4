/*
 * Turns a COLORREF number into a QColor; for example 255 gives pure red.
 */
#include "ui/Colors.h"

namespace veridon::ui {

QColor fromColorRef(quint32 colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

} // namespace veridon::ui
