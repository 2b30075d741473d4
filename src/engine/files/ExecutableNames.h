#pragma once

#include <QString>
#include <QStringList>

namespace veridon {

// The search masks of the executable file types, in their fixed order:
// "*.exe", "*.dll", "*.ocx", "*.sys", "*.cpl", "*.bpl", "*.cmd", "*.vbs",
// "*.ser", "*.bin", "*.drv", "*.com", "*.bat", "*.vxd".
const QStringList& executableMasks();

// Whether a file name has one of those extensions (letter case ignored).
bool hasExecutableExtension(const QString& fileName);

} // namespace veridon
