#pragma once

#include <QDateTime>
#include <QString>

namespace veridon::ui {

// The settings the scan flow and the results page read, and the statistics
// they leave, with the defaults of a missing config.ini. The window keeps one
// until the settings object (TSetting) is wired in: ScanFlow and ResultsActions
// read these fields and report every change through statisticsChanged, where
// the settings object will save and refresh the status page.
struct ScanSettings
{
    // [Scan]
    int AutoScan = 1;       // 0 scheduled task, 1 when the computer is idle, 2 off
    int AutoScanMethod = 0; // 0 smart, 1 full, 2 AutoPath
    QString AutoPath;
    bool ScanAllFiles = false;
    bool QuarantineRemove = true;
    int ScanPriority = 1;     // 0 low, 1 normal, 2 high
    int ScanMaxFilesize = 10; // megabytes
    // [Statistics]
    QDateTime LastScan; // invalid: never scanned
    qint64 LastInjectsFound = 0;
    qint64 TotalScans = 0;
    qint64 TotalInjectsFound = 0;
    // Detections the last scan end dropped through the ignore list.
    qint64 IgnoredCount = 0;
};

} // namespace veridon::ui
