#include "tools/TraceWipeConfig.h"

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

} // namespace

QString readSelection(const QString& dataDir)
{
    TExtIniFile ini;
    if (!ini.loadFromFile(filePath(dataDir)))
        return kDefaultSelection;
    return ini.readString(QStringLiteral("Tracewipe"), QStringLiteral("pzinfo"), kDefaultSelection);
}

std::optional<QStringList> readCookieKeepList(const QString& dataDir)
{
    const QString path = filePath(dataDir);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    TExtIniFile ini;
    ini.loadFromFile(path);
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
