#pragma once

#include "engine/session/TSdScanThread.h"

#include <QString>
#include <QStringList>

namespace veridon {

class FileSystem;

// The kinds of scan, numbered as the window keeps them.
enum class ScanKind
{
    Smart = 0,
    Full = 1,
    Custom = 2,
    Separate = 3,  // one path, from the file manager's context menu
    Automatic = 4, // idle-time scan
    Scheduled = 5,
    AbandonedAutomatic = 6, // the user came back during an automatic scan
};

// The smart and full scans' areas: every area.
inline const QString kAllAreas = QStringLiteral("11111111111");
// A custom scan's areas: Unwanted Programs over the targets.
inline const QString kCustomAreas = QStringLiteral("00000000111");

// What a scan of one kind hands to the scan thread.
struct ScanPlan
{
    QString areasText;
    QString targetsText; // folders each followed by ";", or the one path of a separate scan
    RunMode runMode = RunMode::Scan;
};

// The settings an automatic or scheduled scan is planned from.
struct AutoScanSettings
{
    int method = 0; // 0 as a smart scan, 1 as a full scan, 2 the path below
    QString path;   // the targets of method 2
};

// Plans a scan of `kind`. `targets` is the custom selection (kind 2) or the
// path of a separate scan (kind 3); automatic and scheduled scans follow
// `autoScan`.
ScanPlan planScan(ScanKind kind, const FileSystem& files, const QString& targets = {},
                  const AutoScanSettings& autoScan = {});

// The drive roots a full scan covers and the target dialog offers: every root
// but A and B that is removable or fixed and whose volume names a file system.
QStringList scannableDrives(const FileSystem& files);

// A full scan's targets: each scannable drive root followed by ";".
QString fullScanTargets(const FileSystem& files);

// Where removal puts its copies: the "Quarantine Zone" of the own state folder
// (OwnPaths::stateFolder) while quarantine before removal is on, else empty
// (nothing is quarantined).
QString quarantineFolder(bool quarantineBeforeRemoval, const QString& stateDir);

enum class ThreadPriority
{
    Lowest,
    Lower,
    Normal,
    Higher,
    Highest,
};

// Automatic and scheduled scans run low; other scans by the ScanPriority
// setting (0 lower, 1 normal, 2 higher).
ThreadPriority scanThreadPriority(ScanKind kind, int scanPriority);
// A removal uses the outer levels: 0 lowest, 1 normal, 2 highest.
ThreadPriority removalThreadPriority(int scanPriority);

// The Process page's caption of a kind: its language key and English text
// (empty for the abandoned automatic scan, which has none).
struct CaptionText
{
    const char* key;
    const char* text;
};
CaptionText scanCaption(ScanKind kind);

} // namespace veridon
