/*
 * Builds everything the Status and Protect pages show from the settings, the Security Center
 * queries and the registry, and keeps a few outside things in line with the settings.
 * computeStatus only reads its inputs and fills a SecurityStatus. refreshStatus wraps it: it
 * selects the language, computes the values, updates the autostart and context-menu entries,
 * normalises the settings and notifies the tray, in that order. Failures while writing the
 * autostart or context-menu entries are swallowed, so a refresh always returns a status.
 */
#include "app/SecurityStatus.h"

#include "app/SecurityProducts.h"
#include "app/TSetting.h"
#include "app/TrayLink.h"
#include "platform/Autostart.h"
#include "platform/ContextMenuEntry.h"
#include "tools/StringHelpers.h"

#include <QDir>
#include <algorithm>
#include <cstdlib>

namespace veridon {
namespace {

constexpr qint64 kDay = 86400;
// The options dialog's track bar ends at 20 (alpha 215); a value beyond it,
// typed into config.ini, must not make the window all but invisible.
constexpr int kMaxTransparency = 20;

// When the switch is off, every field except on and text keeps the struct's defaults (dark red
// line, white caption and intro, images 2 and 1). Only the on case overrides them.
ProtectionView protection(bool on)
{
    ProtectionView view;
    view.on = on;
    view.text = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    if (on) {
        view.lineColour = StatusColour::Green;
        view.captionColour = StatusColour::Green;
        view.introColour = StatusColour::Grey;
        view.backgroundImage = 0;
        view.stateImage = 0;
    }
    return view;
}

StatusText onOff(bool on)
{
    return on ? StatusText{QStringLiteral("ON"), StatusColour::Green}
              : StatusText{QStringLiteral("OFF"), StatusColour::DarkRed};
}

// The checks run in order, so the worst state wins: no product, then disabled, then out of date. A
// product that is disabled and also outdated shows as "Off" in dark red, never orange. Each text
// is looked up in the settings under its key, with the English text as the default.
StatusText antivirusLine(const TSetting& settings, const AntivirusState& product)
{
    if (product.name.isEmpty())
        return {settings.text(QStringLiteral("NoAntivirus"), QStringLiteral("NO ANTIVIRUS")),
                StatusColour::DarkRed};
    if (!product.enabled)
        return {FormatText(settings.text(QStringLiteral("AntiVirusOff"), QStringLiteral("%s Off")),
                           {product.name}),
                StatusColour::DarkRed};
    if (!product.upToDate)
        return {FormatText(settings.text(QStringLiteral("AntiVirusOutDate"),
                                         QStringLiteral("%s Outdated")),
                           {product.name}),
                StatusColour::Orange};
    return {product.name, StatusColour::Grey};
}

// product is taken by value so it can be replaced here. With no product, Windows Firewall is shown
// with its registry state. A named product that is off gives way to Windows Firewall when that is
// on, so the line is only red when neither protects. The two branches exclude each other, so the
// registry is read at most once.
StatusText firewallLine(const TSetting& settings, FirewallState product, const Registry& registry)
{
    const QString windowsFirewall =
        settings.text(QStringLiteral("WindowsFirewall"), QStringLiteral("Windows Firewall"));
    if (product.name.isEmpty()) {
        product = {windowsFirewall, windowsFirewallOn(registry)};
    } else if (!product.enabled && windowsFirewallOn(registry)) {
        product = {windowsFirewall, true};
    }
    if (product.enabled)
        return {product.name, StatusColour::Grey};
    return {FormatText(settings.text(QStringLiteral("FirewallOff"), QStringLiteral("%s Off")),
                       {product.name}),
            StatusColour::DarkRed};
}

StatusText lastUpdateLine(const TSetting& settings, const QDateTime& now)
{
    if (!settings.LastUpdate.isValid())
        return {QStringLiteral("-"), StatusColour::Black};
    // llabs makes an update time in the future count the same as one in the past.
    const qint64 seconds = std::llabs(settings.LastUpdate.secsTo(now));
    // Anything under 86400 seconds shows the time itself in black. From one day on, the whole
    // number of days is shown in dark red. For example, 200000 s gives 200000/86400 = 2, which
    // uses "DaysAgo" and shows "2 days ago". 100000 s gives 1, which is below 2*kDay and uses the
    // singular "DayAgo".
    if (seconds < kDay)
        return {TSetting::formatDateTime(settings.LastUpdate), StatusColour::Black};
    const QString days = QString::number(seconds / kDay);
    const QString format =
        seconds < 2 * kDay
            ? settings.text(QStringLiteral("DayAgo"), QStringLiteral("%d day ago"))
            : settings.text(QStringLiteral("DaysAgo"), QStringLiteral("%d days ago"));
    return {FormatText(format, {days}), StatusColour::DarkRed};
}

void keepAutostart(const TSetting& settings, Autostart& autostart)
{
    try {
        const QString tray = trayProgramPath(settings.programDir());
        const std::optional<QString> current = autostart.program(kAutostartName);
        // current is an optional, and comparing an empty one with tray is true, so a missing entry
        // is created. An entry that points elsewhere is rewritten. With AutoRun off, any existing
        // entry is removed, whatever program it names.
        if (settings.AutoRun && current != tray)
            autostart.setProgram(kAutostartName, tray);
        else if (!settings.AutoRun && current)
            autostart.remove(kAutostartName);
    } catch (const std::exception&) {
        // The entry stays as it was.
    }
}

void keepContextMenu(const TSetting& settings, ContextMenuEntry& entry)
{
    try {
        // The entry is installed again on every refresh while the setting is on, not only when it
        // changed.
        if (settings.ContextORVEL)
            entry.install(scanRequestProgram(settings.programDir()), kScanRequestArguments);
        else
            entry.remove();
    } catch (const std::exception&) {
        // Entries that could not be written stay as they were.
    }
}

} // namespace

// Both paths are built under the program folder with QDir::filePath.
QString scanRequestProgram(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("veridon-scan"));
}

QString trayProgramPath(const QString& programDir)
{
    return QDir(programDir).filePath(TrayNames::kProgram);
}

SecurityStatus computeStatus(const TSetting& settings, const SecurityCenter& center,
                             const Registry& registry, const QDateTime& now)
{
    SecurityStatus status;
    status.fileProtection = protection(settings.FileProtectOn);
    status.systemProtection = protection(settings.SystemProtectOn);
    status.antivirus = antivirusLine(settings, queryAntivirus(center));
    status.firewall = firewallLine(settings, queryFirewall(center), registry);
    // LastScan is compared with the neverScanned() value, not tested for validity; only that exact
    // value shows "-".
    status.lastScan = settings.LastScan == TSetting::neverScanned()
                          ? QStringLiteral("-")
                          : TSetting::formatDateTime(settings.LastScan);
    status.lastDetections = QString::number(settings.LastInjectsFound);
    status.definitionVersion = FormatText(QStringLiteral("%s (%s)"),
                                          {settings.DefinitionVersion, settings.DefinitionDate});
    status.definitionCount = settings.DefinitionCount;
    status.lastUpdate = lastUpdateLine(settings, now);
    // Only modes 0 and 1 count as on. Any other stored value, including one out of range, shows
    // "OFF". AutoScan below is read the same way.
    status.autoUpdate = onOff(settings.UpdateMode == 0 || settings.UpdateMode == 1);
    status.dogDetection = onOff(settings.DOGEnable);
    status.autoScan = onOff(settings.AutoScan == 0 || settings.AutoScan == 1);
    status.antiMalware = onOff(true);
    // Zero or a negative value leaves alpha empty, so blending is off. Otherwise alpha is 255
    // minus twice the clamped value. For example, 10 gives 235, and 50 is clamped to 20, giving
    // 215.
    if (settings.Transparency > 0)
        status.alpha = quint8(255 - 2 * std::min(settings.Transparency, kMaxTransparency));
    return status;
}

SecurityStatus refreshStatus(TSetting& settings, const StatusServices& services,
                             const QDateTime& now)
{
    // The language has to be chosen before computeStatus, because the lines above fetch their
    // texts through settings.text.
    settings.selectLanguage();
    SecurityStatus status =
        computeStatus(settings, services.securityCenter, services.registry, now);
    if (services.autostart)
        keepAutostart(settings, *services.autostart);
    if (services.contextMenu)
        keepContextMenu(settings, *services.contextMenu);
    // Normalising happens after the status is computed, so the returned values come from the
    // settings as they stood before it.
    settings.normalise();
    // informTray may be an empty function; it is only called when set.
    if (services.informTray)
        services.informTray(QStringLiteral("setting_changed"));
    return status;
}

} // namespace veridon
