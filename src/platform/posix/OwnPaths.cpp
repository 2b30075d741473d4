/*
 * Works out the three folders the program uses: the program folder, the data folder and the state
 * folder. Each of the first two comes from an option, else an environment variable, else a
 * default. The state folder is the program folder itself when that folder is writable and carries
 * no installed marker; otherwise it lies under the XDG data home. definitionFiles orders the
 * installed copy of an archive and its copy in the state folder so that the newer one comes first.
 */
#include "platform/OwnPaths.h"

#include "platform/posix/XdgBaseFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace veridon {
namespace {

const QString kOwnFolder = QStringLiteral("Teliq/Teliq Veridon");

// An unset variable gives an empty string, and so does one set to nothing; either way
// firstNonEmpty falls through to the next choice.
QString fromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QFile::decodeName(value) : QString();
}

QString firstNonEmpty(const QString& a, const QString& b, const QString& c)
{
    if (!a.isEmpty())
        return a;
    return !b.isEmpty() ? b : c;
}

QString clean(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The marker wins over permissions: a writable folder holding it still counts as installed.
// AT_EACCESS checks with the effective user and group IDs.
bool isWorkingFolder(const QString& programDir)
{
    if (QFileInfo::exists(QDir(programDir).filePath(OwnPaths::kInstalledMarker)))
        return false;
    return faccessat(AT_FDCWD, QFile::encodeName(programDir).constData(), W_OK | X_OK,
                     AT_EACCESS) == 0;
}

} // namespace

const QString OwnPaths::kInstalledMarker = QStringLiteral("installed-program-folder");

// Follows the Linux /proc/self/exe link to the running executable and takes the folder it sits in.
QString executableDir()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

OwnPaths OwnPaths::resolve(const QString& programDirOption, const QString& dataDirOption)
{
    OwnPaths paths;
    paths.programDir =
        clean(firstNonEmpty(programDirOption, fromEnv("VERIDON_PROGRAM_DIR"), executableDir()));
    paths.dataDir = clean(firstNonEmpty(dataDirOption, fromEnv("VERIDON_DATA_DIR"),
                                        xdgConfigHome() + u'/' + kOwnFolder));
    paths.stateDir = isWorkingFolder(paths.programDir) ? paths.programDir
                                                       : clean(xdgDataHome() + u'/' + kOwnFolder);
    return paths;
}

QString OwnPaths::inProgramDir(const QString& relative) const
{
    return programDir + QLatin1Char('/') + relative;
}

QString OwnPaths::inDataDir(const QString& relative) const
{
    return dataDir + QLatin1Char('/') + relative;
}

QString OwnPaths::stateFolder() const
{
    return stateDir.isEmpty() ? programDir : stateDir;
}

QString OwnPaths::inStateDir(const QString& relative) const
{
    return stateFolder() + QLatin1Char('/') + relative;
}

// Example: installed copy older than the update gives {update, installed}; installed copy newer
// gives {installed, update}; an update with no installed copy gives {update, installed}.
QStringList OwnPaths::definitionFiles(const QString& archive) const
{
    const QString installed = inProgramDir(archive);
    if (stateFolder() == programDir)
        return {installed};
    const QString update = inStateDir(archive);
    const QFileInfo updateInfo(update);
    if (!updateInfo.isFile())
        return {installed};
    const QFileInfo installedInfo(installed);
    if (installedInfo.exists() && installedInfo.lastModified() > updateInfo.lastModified())
        return {installed, update};
    return {update, installed};
}

} // namespace veridon
