#pragma once

#include <QString>
#include <optional>
#include <sys/un.h>

namespace veridon {

// The address of a local socket file; nothing when the path does not fit.
std::optional<sockaddr_un> unixAddress(const QString& path);

} // namespace veridon
