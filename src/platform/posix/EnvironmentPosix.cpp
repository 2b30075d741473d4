/*
 * Builds an Environment either over a Wine prefix or over none. open checks that the folder exists
 * and holds a prefix, then creates the WineRegistry first, because both the drive types and the
 * shell folders are read from it. Each drive found in the prefix gets the type winecfg configured
 * for its letter. WineShellFolders is given the registry by reference, and both go to the same
 * Environment. openEmpty gives an empty prefix path, a registry built on an empty path, and
 * host-only drives.
 */
#include "platform/Environment.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/WineRegistry.h"
#include "platform/posix/WineShellFolders.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace veridon {
namespace {

// Wine's own drive configuration (winecfg): HKLM\Software\Wine\Drives "c:"="hd" ...
DriveType configuredType(const Registry& registry, QChar letter)
{
    // Letter 'D' looks up the value "d:". A missing value reads as an empty string.
    const QString type =
        registry
            .readString(RegRoot::LocalMachine, QStringLiteral("Software\\Wine\\Drives"),
                        QString(letter.toLower()) + QLatin1Char(':'))
            .value_or(QString())
            .toLower();
    if (type == QLatin1String("cdrom"))
        return DriveType::CdRom;
    if (type == QLatin1String("floppy"))
        return DriveType::Removable;
    if (type == QLatin1String("network"))
        return DriveType::Remote;
    if (type == QLatin1String("ramdisk"))
        return DriveType::RamDisk;
    // "hd", any unknown word and a missing value all give Fixed.
    return DriveType::Fixed;
}

// Wine makes both when it creates a prefix; a folder without them is no prefix,
// and a scan of it would find nothing and say the environment is clean.
void requireWinePrefix(const QString& prefix)
{
    QStringList missing;
    if (!QFileInfo::exists(prefix + QStringLiteral("/system.reg")))
        missing.append(QStringLiteral("no Wine registry (system.reg)"));
    if (!QFileInfo(prefix + QStringLiteral("/drive_c")).isDir())
        missing.append(QStringLiteral("no drive_c folder"));
    // With both parts missing, the message reads "... it has no Wine registry (system.reg) and no
    // drive_c folder."
    if (!missing.isEmpty())
        throw std::runtime_error("The folder " + prefix.toStdString() +
                                 " is not a Wine prefix: it has " +
                                 missing.join(QStringLiteral(" and ")).toStdString() + ".");
}

} // namespace

std::unique_ptr<Environment> Environment::open(const QString& prefixDir)
{
    const QFileInfo info(prefixDir);
    // An empty path is refused outright rather than resolved to some folder.
    if (prefixDir.isEmpty() || !info.isDir())
        throw std::runtime_error("The Wine prefix " + prefixDir.toStdString() +
                                 " does not exist or is not a folder.");
    // A relative or untidy path such as "pfx/./" becomes absolute with no "." part and no trailing
    // slash, so the "/system.reg" and "/drive_c" joins below form proper paths.
    const QString prefix = QDir::cleanPath(info.absoluteFilePath());
    requireWinePrefix(prefix);
    auto registry = std::make_unique<WineRegistry>(prefix);
    QList<PosixFileSystem::Drive> drives = PosixFileSystem::drivesOfPrefix(prefix);
    for (PosixFileSystem::Drive& drive : drives)
        drive.type = configuredType(*registry, drive.letter);
    auto files = std::make_unique<PosixFileSystem>(std::move(drives));
    auto shellFolders = std::make_unique<WineShellFolders>(*registry);
    return std::make_unique<Environment>(prefix, std::move(files), std::move(registry),
                                         std::move(shellFolders));
}

std::unique_ptr<Environment> Environment::openEmpty()
{
    auto registry = std::make_unique<WineRegistry>(QString());
    auto files = std::make_unique<PosixFileSystem>(PosixFileSystem::hostOnlyDrives());
    auto shellFolders = std::make_unique<WineShellFolders>(*registry);
    return std::make_unique<Environment>(QString(), std::move(files), std::move(registry),
                                         std::move(shellFolders));
}

} // namespace veridon
