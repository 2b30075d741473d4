#pragma once

#include "platform/posix/CommandMessage.h"

#include <QString>
#include <functional>

namespace veridon {

// Hands one command to the instance listening on `socketPath`. While
// `ownerRuns` says the instance lock is held, a missing or refusing socket
// means the running instance has not begun to listen yet, and the connection
// is tried again until `timeoutMs` has passed. A message that waits for its
// answer returns true only once the answer has come within that time.
bool deliverCommand(const QString& socketPath, const CommandMessage& message, int timeoutMs,
                    const std::function<bool()>& ownerRuns);

} // namespace veridon
