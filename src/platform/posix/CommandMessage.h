#pragma once

#include <QByteArray>
#include <optional>

namespace veridon {

// One WM_MAINFORM_COMMAND on the instance socket: a tag, the code (32-bit
// little-endian) and whether the sender waits for the one-byte answer that
// says the command was handled.
struct CommandMessage
{
    static constexpr int kSize = 9;
    static constexpr char kHandled = 'H';

    int code = 0;
    bool waitsForAnswer = false;

    QByteArray encode() const;
    // Nothing for bytes that are not exactly one message.
    static std::optional<CommandMessage> decode(const QByteArray& bytes);
};

} // namespace veridon
