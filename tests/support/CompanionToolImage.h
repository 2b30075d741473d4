#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace veridon::test {

// A sibling tool as the Tools page finds it, unsigned: a PE image whose version
// resource carries `description` as its FileDescription (none when empty) and
// whose icon group holds 16- and 32-pixel bitmaps and a 48-pixel PNG, all of
// one colour (0xAARRGGBB).
QByteArray companionToolImage(const QString& description, std::uint32_t argb);

} // namespace veridon::test
