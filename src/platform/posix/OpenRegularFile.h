#pragma once

#include "platform/posix/UniqueFd.h"

#include <sys/stat.h>

namespace veridon {

// `error` when the item exists but is no regular file (a folder, FIFO, socket or
// device node).
constexpr int kNotRegularFile = -1;

// Opens a host file for reading as every reader of the environment's files must.
// The item is looked at before it is opened, so a FIFO never blocks us and a
// device node is never opened (opening some devices has effects of its own;
// only a privileged user could slip one in between the look and the open);
// only a regular file is kept open, without becoming our controlling terminal,
// closed on exec, and `st` describes it. Symbolic links are followed.
// On failure the result is invalid and `error` holds the errno value of the
// failed call, or kNotRegularFile. `looked`, when given, is what lstat said of
// the path a moment ago: it is not asked again.
UniqueFd openRegularFile(const char* hostPath, struct stat& st, int& error,
                         const struct stat* looked = nullptr);

} // namespace veridon
