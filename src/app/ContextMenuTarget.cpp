/*
 * Resolves the path that a context-menu scan should cover. A host path is mapped to its Windows
 * path, and a ".lnk" file that is not a folder is replaced by its shortcut target when one can be
 * read. Every failure along the way returns the converted path unchanged.
 */
#include "app/ContextMenuTarget.h"

#include "platform/ByteReader.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/ShellFolders.h"
#include "platform/ShellLink.h"

#include <QDir>

namespace veridon {
namespace {

QString windowsPathOf(const FileSystem& files, const QString& requested)
{
    // Only host paths start with "/"; anything else is taken as a Windows path already.
    if (!requested.startsWith(QLatin1Char('/')))
        return requested;
    const QString windows = files.toWindowsPath(QDir::cleanPath(requested));
    // An empty conversion means no drive holds the path, so the request is kept as given.
    return windows.isEmpty() ? requested : windows;
}

bool isFolder(const FileSystem& files, const QString& path)
{
    const std::optional<FileEntry> entry = files.stat(path);
    return entry && (entry->attributes & FileAttribute::Directory);
}

} // namespace

QString contextMenuScanTarget(const Environment& environment, const QString& requested)
{
    const FileSystem& files = environment.files();
    const QString path = windowsPathOf(files, requested);
    if (!path.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive) || isFolder(files, path))
        return path;
    // Reading is bounded by kMaxShellLinkBytes; a link that cannot be read is scanned as itself.
    const std::optional<QByteArray> bytes = files.readFile(path, kMaxShellLinkBytes);
    if (!bytes)
        return path;
    const std::span<const std::uint8_t> link = bytesOf(*bytes);
    if (const std::optional<QString> target = shellLinkTarget(link))
        return *target;
    // A target through variables names nothing until they are expanded; one
    // that still names nothing then is no target to scan instead of the link.
    if (const std::optional<QString> variable = shellLinkEnvironmentTarget(link)) {
        const QString expanded = environment.shellFolders().expandEnvironment(*variable);
        if (files.exists(expanded))
            return expanded;
    }
    return path;
}

} // namespace veridon
