/*
 * Prints what the scanner sees of a Windows environment. It shows the prefix folder, the Windows
 * version with its name where one is known, each logical drive with its host path, type and file
 * system, and then the main and special shell folders. openInspectedEnvironment chooses which
 * environment to open and is also used by the reg command.
 */
#include "cli/scan/EnvCommand.h"

#include "platform/Environment.h"
#include "tools/WindowsName.h"

#include <QFileInfo>
#include <cstdio>
#include <stdexcept>

namespace veridon::cli {
namespace {

// Pairs a CSIDL number with the label printed for that folder.
struct FolderRow
{
    int csidl;
    const char* name;
};

// The special folders the scanner and the privacy analysis ask for.
const FolderRow kFolders[] = {
    {Csidl::Desktop, "Desktop"},
    {Csidl::Programs, "Programs"},
    {Csidl::Favorites, "Favorites"},
    {Csidl::Startup, "Startup"},
    {Csidl::Recent, "Recent"},
    {Csidl::StartMenu, "Start Menu"},
    {Csidl::CommonStartMenu, "Common Start Menu"},
    {Csidl::CommonPrograms, "Common Programs"},
    {Csidl::CommonStartup, "Common Startup"},
    {Csidl::CommonDesktopDirectory, "Common Desktop"},
    {Csidl::AppData, "Application Data"},
    {Csidl::LocalAppData, "Local Application Data"},
    {Csidl::CommonFavorites, "Common Favorites"},
    {Csidl::InternetCache, "Temporary Internet Files"},
    {Csidl::Cookies, "Cookies"},
    {Csidl::History, "History"},
    {Csidl::CommonAppData, "Common Application Data"},
    {Csidl::ProgramFiles, "Program Files"},
    {Csidl::MyPictures, "My Pictures"},
    {Csidl::ProgramFilesCommon, "Common Files"},
};

// Unknown, and any value outside the listed cases, prints as "unknown".
const char* driveTypeName(DriveType type)
{
    switch (type) {
    case DriveType::Removable:
        return "removable";
    case DriveType::Fixed:
        return "fixed";
    case DriveType::Remote:
        return "network";
    case DriveType::CdRom:
        return "cdrom";
    case DriveType::RamDisk:
        return "ramdisk";
    case DriveType::NoRootDir:
        return "no root";
    case DriveType::Unknown:
        break;
    }
    return "unknown";
}

// The label is padded to 30 columns, and an empty value prints as "-".
void printRow(const char* label, const QString& value)
{
    std::printf("  %-30s %s\n", label, value.isEmpty() ? "-" : value.toLocal8Bit().constData());
}

} // namespace

// An explicit --prefix wins; otherwise the default prefix is used only when it exists as a folder,
// and failing that an empty environment is opened, so env and reg still run without any prefix.
std::unique_ptr<Environment> openInspectedEnvironment(const CommandLine& line)
{
    if (!line.prefix.isEmpty())
        return Environment::open(line.prefix);
    const QString prefix = Environment::defaultPrefix();
    if (QFileInfo(prefix).isDir())
        return Environment::open(prefix);
    return Environment::openEmpty();
}

int runEnv(CommandContext& context)
{
    // env accepts no words after the command.
    if (!context.line.words.isEmpty())
        throw std::runtime_error("env takes no arguments");
    const std::unique_ptr<Environment> environment = openInspectedEnvironment(context.line);
    const FileSystem& files = environment->files();
    const ShellFolders& folders = environment->shellFolders();

    std::printf("Prefix: %s\n", environment->prefixDir().isEmpty()
                                    ? "(none: only the host file system as Z:)"
                                    : environment->prefixDir().toLocal8Bit().constData());

    const QString version = folders.windowsVersion();
    // Only the first two dot-separated parts are passed on; for example, "6.1.7601" gives 6 and 1,
    // and fewer than two parts leaves the name empty.
    const QStringList parts = version.split(QLatin1Char('.'));
    const QString name = parts.size() >= 2
                             ? GetWindowsName(kPlatformWin32Nt, parts[0].toInt(), parts[1].toInt())
                             : QString();
    // The ", " separator is printed only when a name was found.
    std::printf("Windows: version %s%s%s\n",
                version.isEmpty() ? "unknown" : version.toLocal8Bit().constData(),
                name.isEmpty() ? "" : ", ", name.toLocal8Bit().constData());

    std::printf("\nDrives:\n");
    for (const QString& root : files.logicalDrives()) {
        std::printf("  %-4s %-40s %-9s %s\n", root.toLocal8Bit().constData(),
                    files.toHostPath(root).toLocal8Bit().constData(),
                    driveTypeName(files.driveType(root)),
                    files.volumeFileSystem(root).toLocal8Bit().constData());
    }

    std::printf("\nFolders:\n");
    printRow("Windows folder", folders.windowsFolder());
    printRow("System folder", folders.systemFolder());
    printRow("Profile folder", folders.profileFolder());
    printRow("Temporary folder", folders.tempFolder());
    for (const FolderRow& row : kFolders) {
        // Each label is the folder's name followed by its CSIDL number in parentheses; the names
        // are plain ASCII, so toLatin1 loses nothing.
        const QString label = QStringLiteral("%1 (%2)").arg(QLatin1String(row.name)).arg(row.csidl);
        printRow(label.toLatin1().constData(), folders.specialFolder(row.csidl));
    }
    return kExitClean;
}

} // namespace veridon::cli
