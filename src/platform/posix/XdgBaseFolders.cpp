/*
 * Resolves the XDG config and data home folders. An absolute variable value is used as given,
 * after cleaning; an unset, empty or relative one falls back to a path below the home folder. The
 * home folder is taken from HOME, else from the effective user's passwd entry, else the root path.
 */
#include "platform/posix/XdgBaseFolders.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace veridon {
namespace {

QString fromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QFile::decodeName(value) : QString();
}

QString homeDir()
{
    const QString home = fromEnv("HOME");
    if (!home.isEmpty())
        return home;
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QDir::rootPath();
}

QString xdgBase(const char* variable, const char* underHome)
{
    const QString value = fromEnv(variable);
    // An empty or relative value fails this test; cleanPath also drops a trailing slash.
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(homeDir() + u'/' + QLatin1String(underHome));
}

} // namespace

QString xdgConfigHome()
{
    return xdgBase("XDG_CONFIG_HOME", ".config");
}

QString xdgDataHome()
{
    return xdgBase("XDG_DATA_HOME", ".local/share");
}

} // namespace veridon
