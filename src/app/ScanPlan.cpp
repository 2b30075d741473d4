/*
 * Turns a scan kind into the areas, targets and run mode that the scan thread takes, and supplies
 * the drive list, quarantine folder, thread priorities and captions that go with it.
 */
#include "app/ScanPlan.h"

#include "platform/FileSystem.h"

namespace veridon {

ScanPlan planScan(ScanKind kind, const FileSystem& files, const QString& targets,
                  const AutoScanSettings& autoScan)
{
    switch (kind) {
    case ScanKind::Smart:
        return {kAllAreas, {}, RunMode::Scan};
    case ScanKind::Full:
        return {kAllAreas, fullScanTargets(files), RunMode::Scan};
    case ScanKind::Custom:
        return {kCustomAreas, targets, RunMode::Scan};
    case ScanKind::Separate:
        return {{}, targets, RunMode::OneTarget};
    case ScanKind::Automatic:
    case ScanKind::Scheduled:
    case ScanKind::AbandonedAutomatic:
        break;
    }
    // Automatic, scheduled and abandoned scans reach this point and follow autoScan.method; any
    // value but 1 or 2 plans a smart scan.
    switch (autoScan.method) {
    case 1:
        // Recurses with the default targets, which the full-scan case does not read because it
        // lists the drives itself.
        return planScan(ScanKind::Full, files);
    case 2:
        return {kCustomAreas, autoScan.path, RunMode::Scan};
    default:
        return planScan(ScanKind::Smart, files);
    }
}

QStringList scannableDrives(const FileSystem& files)
{
    QStringList roots;
    for (const QString& root : files.logicalDrives()) {
        // An empty root gives a null letter, which passes this test and is left to driveType.
        const QChar letter = root.isEmpty() ? QChar() : root[0].toUpper();
        if (letter == QLatin1Char('A') || letter == QLatin1Char('B'))
            continue;
        const DriveType type = files.driveType(root);
        // Keeps removable and fixed drives only; every other DriveType is skipped.
        if (type != DriveType::Removable && type != DriveType::Fixed)
            continue;
        if (files.volumeFileSystem(root).isEmpty())
            continue;
        roots.append(root);
    }
    return roots;
}

// Example: scannable roots "C:\" and "D:\" give "C:\;D:\;"; with none the result is empty.
QString fullScanTargets(const FileSystem& files)
{
    QString targets;
    for (const QString& root : scannableDrives(files))
        targets += root + QLatin1Char(';');
    return targets;
}

// Example: state folder "/home/u/.state" gives "/home/u/.state/Quarantine Zone/"; a folder already
// ending in "/" or "\" gets no extra separator.
QString quarantineFolder(bool quarantineBeforeRemoval, const QString& stateDir)
{
    if (!quarantineBeforeRemoval)
        return {};
    QString folder = stateDir;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Quarantine Zone/");
}

// Automatic and scheduled scans ignore scanPriority; otherwise 0 and 2 choose lower and higher,
// and any other value gives normal.
ThreadPriority scanThreadPriority(ScanKind kind, int scanPriority)
{
    if (kind == ScanKind::Automatic || kind == ScanKind::Scheduled)
        return ThreadPriority::Lower;
    switch (scanPriority) {
    case 0:
        return ThreadPriority::Lower;
    case 2:
        return ThreadPriority::Higher;
    default:
        return ThreadPriority::Normal;
    }
}

ThreadPriority removalThreadPriority(int scanPriority)
{
    switch (scanPriority) {
    case 0:
        return ThreadPriority::Lowest;
    case 2:
        return ThreadPriority::Highest;
    default:
        return ThreadPriority::Normal;
    }
}

CaptionText scanCaption(ScanKind kind)
{
    switch (kind) {
    case ScanKind::Smart:
        return {"SmartScan", "Performing Smart Scan"};
    case ScanKind::Full:
        return {"FullScan", "Performing Full Scan"};
    case ScanKind::Custom:
        return {"CustomScan", "Performing Custom Scan"};
    case ScanKind::Separate:
        return {"SeperateScan", "Performing Seperate Scan"};
    case ScanKind::Automatic:
        return {"AutoScan", "Performing Auto Scan"};
    case ScanKind::Scheduled:
        return {"ScheduleScan", "Performing Schedule Scan"};
    // The abandoned automatic scan falls through to an empty key and text.
    case ScanKind::AbandonedAutomatic:
        break;
    }
    return {"", ""};
}

} // namespace veridon
