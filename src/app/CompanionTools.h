#pragma once

#include "platform/PeIcons.h"

#include <QString>
#include <optional>
#include <vector>

namespace veridon {

// A sibling tool of the program folder, as the Tools page shows it.
struct CompanionTool
{
    QString path;        // host path of the ".exe"
    QString description; // the file description of its version resource
    std::optional<PeIcon> icon;
};

// Who must have signed a tool for the Tools page to show it (compared exactly).
inline const QString kToolPublisher = QStringLiteral("Teliq Information Technology");
inline constexpr int kMaxCompanionTools = 9;
// Larger files are passed over rather than read.
inline constexpr qint64 kMaxCompanionToolBytes = 64 * 1024 * 1024;

// The program folder's "?_*.exe" files (letter case ignored, as on Windows)
// whose embedded signature names kToolPublisher; when more than nine are found,
// the first ones in the folder's own order are dropped; then sorted by name.
// Each carries its file description (its name without ".exe" when it has none)
// and the image of its first icon that best fits 48 x 48. Only regular files
// within the size bound are read: a FIFO, device or folder of such a name is
// passed over, never waited on.
std::vector<CompanionTool> findCompanionTools(const QString& programDir);

} // namespace veridon
