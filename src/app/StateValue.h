#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace veridon {

// The kinds of value that the programs exchange through the shared block.
enum class StateType
{
    String,
    Integer,
    Boolean,
};

// A value of the shared block: a text, a signed 32-bit integer or a boolean,
// matching its StateType in that order.
using StateValue = std::variant<QString, qint32, bool>;

// The stored type name: "string", "integer", "boolean".
QByteArray stateTypeName(StateType type);
std::optional<StateType> stateTypeFromName(QByteArrayView name);
StateType stateTypeOf(const StateValue& value);

// The data bytes of a value: UTF-16LE text with a closing zero (cut to
// `maxBytes`), a little-endian integer, or one byte 0/1 and three of padding.
QByteArray encodeStateValue(const StateValue& value, int maxBytes);
// The value of data bytes: text up to its first zero or the end of `data`
// (1,024 bytes without a zero are 512 characters), the integer of the first
// four bytes, the boolean of the first byte; missing bytes count as zero.
StateValue decodeStateValue(StateType type, QByteArrayView data);

} // namespace veridon
