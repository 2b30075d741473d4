#pragma once

#include "app/ScanPlan.h"
#include "cli/scan/Command.h"
#include "cli/scan/ScanOutput.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace veridon {
class FileSystem;
}

namespace veridon::cli {

// What `veridon-scan [options] [TARGET...]` asks for.
struct ScanRequest
{
    enum class Kind
    {
        Smart,
        Full,
        Custom,
        One,
    };
    Kind kind = Kind::Smart;
    QString areasOverride; // --areas BITS
    QStringList targets;   // custom targets, or the one target (as given)
    // Given for this run; config.ini decides what is not given.
    std::optional<bool> allFiles;
    std::optional<int> maxSizeMb;
    OutputFormat format = OutputFormat::Text;
    bool remove = false;
    std::optional<bool> quarantine;
    bool ignoreList = true;
};

// Takes the scan's options out of the line; what remains are the targets.
// Throws std::runtime_error for a bad option.
ScanRequest parseScanRequest(CommandLine& line);

// The Windows form of a target: a Windows path as given, a host path through
// the environment's drives. Throws when no drive covers a host path.
QString windowsTarget(const FileSystem& files, const QString& target);

// Areas text, targets text and run mode of a request: the window's plan of
// the same kind, with the targets turned into Windows paths.
ScanPlan planScan(const ScanRequest& request, const FileSystem& files);

int runScan(CommandContext& context);

} // namespace veridon::cli
