/*
 * Packs a command into the 9-byte wire form: the 4-byte tag, the code as a 32-bit little-endian
 * number, and a mode byte that tells whether the sender waits for an answer. Example: code 5 with
 * a wait is the tag, then 05 00 00 00, then kSend.
 */
#include "platform/posix/CommandMessage.h"

#include <QtEndian>

namespace veridon {
namespace {
constexpr char kTag[] = {'T', 'V', 'c', '1'};
constexpr char kPost = 'P';
constexpr char kSend = 'S';
} // namespace

QByteArray CommandMessage::encode() const
{
    QByteArray bytes(kTag, sizeof kTag);
    char code32[4];
    qToLittleEndian<qint32>(code, code32);
    bytes.append(code32, 4);
    bytes.append(waitsForAnswer ? kSend : kPost);
    return bytes;
}

std::optional<CommandMessage> CommandMessage::decode(const QByteArray& bytes)
{
    if (bytes.size() != kSize || !bytes.startsWith(QByteArray(kTag, sizeof kTag)))
        return std::nullopt;
    // Any mode byte other than the two known ones rejects the message.
    const char mode = bytes[8];
    if (mode != kPost && mode != kSend)
        return std::nullopt;
    return CommandMessage{qFromLittleEndian<qint32>(bytes.constData() + 4), mode == kSend};
}

} // namespace veridon
