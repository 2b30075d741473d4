#pragma once

#include <QString>

namespace veridon {

// The user's private runtime folder for locks and sockets: $XDG_RUNTIME_DIR
// when it names a folder of this user, else /tmp/teliq-veridon-<uid>, created
// with mode 0700. A fallback folder that is a link, belongs to someone else or
// is open to others is refused (another user could otherwise take the name
// first and receive our commands): the result is then empty and `error` says
// why.
QString userRuntimeFolder(QString* error);

} // namespace veridon
