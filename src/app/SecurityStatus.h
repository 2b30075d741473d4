#pragma once

#include "app/StatusColour.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace veridon {

class Autostart;
class ContextMenuEntry;
class Registry;
class SecurityCenter;
class TSetting;

// A text of the page with its colour.
struct StatusText
{
    QString text;
    StatusColour colour = StatusColour::Black;
};

// A protection switch as the Status page line and the Protect page panel show it.
struct ProtectionView
{
    bool on = false;
    QString text;                                     // "ON" / "OFF"
    StatusColour lineColour = StatusColour::DarkRed;  // the status line: green / dark red
    StatusColour captionColour = StatusColour::White; // panel state and caption: green / white
    StatusColour introColour = StatusColour::White;   // panel introduction: grey / white
    int backgroundImage = 2;                          // 0 / 2
    int stateImage = 1;                               // 0 / 1
};

// Everything the Status and Protect pages show; the window only draws it.
struct SecurityStatus
{
    ProtectionView fileProtection;   // FileProtectOn: "Real-time Protection: " and its panel
    ProtectionView systemProtection; // SystemProtectOn: the unknown-threats panel
    StatusText antivirus;
    StatusText firewall;
    QString lastScan; // "-" when never scanned
    QString lastDetections;
    QString definitionVersion; // "version (date)"
    QString definitionCount;
    StatusText lastUpdate; // the time, or how many days ago
    StatusText autoUpdate;
    StatusText dogDetection;
    StatusText autoScan;
    StatusText antiMalware;      // always on
    std::optional<quint8> alpha; // the window's alpha blending; nothing: off
};

// The name of the tray program's autostart entry, and the program it starts.
inline const QString kAutostartName = QStringLiteral("Teliq Veridon");
QString trayProgramPath(const QString& programDir);

// What the file manager's "Scan with Teliq Veridon" entry runs, the chosen
// path following: veridon-scan of the program folder hands it to the window.
QString scanRequestProgram(const QString& programDir);
inline const QStringList kScanRequestArguments = {QStringLiteral("window-scan"),
                                                  QStringLiteral("--")};

// The page's values from the settings, the Security Center and the scanned
// environment's registry (the Windows Firewall's policy), at `now`. Changes
// nothing.
SecurityStatus computeStatus(const TSetting& settings, const SecurityCenter& center,
                             const Registry& registry,
                             const QDateTime& now = QDateTime::currentDateTime());

// What the status refresh works with besides the settings.
struct StatusServices
{
    const SecurityCenter& securityCenter;
    const Registry& registry;
    // The tray program's autostart entry, kept in line with AutoRun; null
    // leaves it alone.
    Autostart* autostart = nullptr;
    // Hands a notice to the tray program (its "maintotray_inform" value); may
    // be empty.
    std::function<void(const QString& notice)> informTray;
    // The file manager's scan entry, kept in line with ContextORVEL; null
    // leaves it alone.
    ContextMenuEntry* contextMenu = nullptr;
};

// The status refresh after every settings change: the language is selected
// again, the values are computed, the autostart entry follows AutoRun and the
// file manager's scan entry follows ContextORVEL (errors ignored), the scan
// settings are normalised (the next Save writes them) and the tray program is
// told "setting_changed".
SecurityStatus refreshStatus(TSetting& settings, const StatusServices& services,
                             const QDateTime& now = QDateTime::currentDateTime());

} // namespace veridon
