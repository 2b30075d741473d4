/*
 * Converts shared-block values between the variant, their stored type names and their raw
 * little-endian bytes. The type-name functions map between the enum and its stored names. The
 * encoder and decoder share one byte layout, so a value written by one program reads back the same
 * in another.
 */
#include "app/StateValue.h"

#include <QtEndian>

namespace veridon {

QByteArray stateTypeName(StateType type)
{
    switch (type) {
    case StateType::String:
        return QByteArrayLiteral("string");
    case StateType::Integer:
        return QByteArrayLiteral("integer");
    case StateType::Boolean:
        return QByteArrayLiteral("boolean");
    }
    return {};
}

std::optional<StateType> stateTypeFromName(QByteArrayView name)
{
    // Unknown names, including differences in case, give nullopt, which callers treat as a type
    // they cannot decode.
    for (StateType type : {StateType::String, StateType::Integer, StateType::Boolean}) {
        if (name == stateTypeName(type))
            return type;
    }
    return std::nullopt;
}

StateType stateTypeOf(const StateValue& value)
{
    // This relies on the variant's alternatives (QString, qint32, bool) being in the same order as
    // the enum. Reordering either one silently changes the types.
    return static_cast<StateType>(value.index());
}

QByteArray encodeStateValue(const StateValue& value, int maxBytes)
{
    QByteArray data;
    if (const auto* text = std::get_if<QString>(&value)) {
        // One 16-bit unit per character plus a closing zero. For example, "ab" becomes 6 bytes: 61
        // 00 62 00 00 00.
        data.resize((text->size() + 1) * 2);
        auto* out = reinterpret_cast<uchar*>(data.data());
        for (qsizetype i = 0; i < text->size(); ++i)
            qToLittleEndian<quint16>(text->at(i).unicode(), out + 2 * i);
        qToLittleEndian<quint16>(0, out + 2 * text->size());
    } else if (const auto* number = std::get_if<qint32>(&value)) {
        data.resize(4);
        qToLittleEndian<qint32>(*number, data.data());
    } else {
        data = QByteArray(4, '\0');
        data[0] = std::get<bool>(value) ? 1 : 0;
    }
    // Cutting to maxBytes can drop the closing zero or split the last unit. The string decoder
    // reads to the end when there is no zero, and it skips a lone trailing byte.
    if (data.size() > maxBytes)
        data.truncate(maxBytes);
    return data;
}

StateValue decodeStateValue(StateType type, QByteArrayView data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    switch (type) {
    case StateType::String: {
        QString text;
        // i + 1 < size makes the loop stop before an odd final byte, so only whole 16-bit units
        // are read.
        for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
            const quint16 unit = qFromLittleEndian<quint16>(bytes + i);
            if (unit == 0)
                break;
            text.append(QChar(unit));
        }
        return text;
    }
    case StateType::Integer: {
        uchar four[4] = {};
        // Shorter data is zero-padded. For example, the two bytes 01 02 decode as 0x0201 = 513.
        std::copy_n(bytes, std::min<qsizetype>(data.size(), 4), four);
        return qFromLittleEndian<qint32>(four);
    }
    case StateType::Boolean:
        return !data.isEmpty() && bytes[0] != 0;
    }
    return {};
}

} // namespace veridon
