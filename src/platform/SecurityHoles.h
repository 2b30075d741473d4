#pragma once

#include <QString>
#include <optional>

namespace veridon {

// The number of security holes, counted by the optional plug-in library of the
// sibling package in the program folder (gapScan.bpl on Windows): it exports
// GetHolesCount, which takes no arguments and returns the count as a 32-bit
// integer. The library is loaded for the call and unloaded after.
//
// Linux: the shared library "gapScan.so" in the program folder, loaded with
// dlopen. Nothing when it is missing or cannot be loaded (then nothing was
// counted); 0 when it lacks the export.
std::optional<int> countSecurityHoles(const QString& programDir);

// Where that library is looked for.
QString securityHolesLibrary(const QString& programDir);

} // namespace veridon
