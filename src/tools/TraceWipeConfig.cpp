#include "tools/TraceWipeConfig.h"

#include "platform/HostFileError.h"
#include "store/TExtIniFile.h"
#include "tools/StringHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace veridon::TraceWipeConfig {
namespace {

QString filePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QString::fromLatin1(kFileName));
}

// The trace wiper's own file: one that cannot be read (a pipe, a device)
// leaves the analysis with its defaults rather than ending it.
bool load(TExtIniFile& ini, const QString& path)
{
    try {
        return ini.loadFromFile(path);
    } catch (const HostFileError&) {
        return false;
    }
}

} // namespace

QString readSelection(const QString& dataDir)
{
    TExtIniFile ini;
    if (!load(ini, filePath(dataDir)))
        return kDefaultSelection;
    return ini.readString(QStringLiteral("Tracewipe"), QStringLiteral("pzinfo"), kDefaultSelection);
}

std::optional<QStringList> readCookieKeepList(const QString& dataDir)
{
    const QString path = filePath(dataDir);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    TExtIniFile ini;
    load(ini, path);
    QStringList hosts;
    for (const QString& line : ini.readSectionValues(QStringLiteral("Cookie"))) {
        // A line without "=" names no host.
        const QString host = TextBefore(line, 0, QLatin1Char('='));
        if (!host.isEmpty())
            hosts.append(host);
    }
    return hosts;
}

} // namespace veridon::TraceWipeConfig
