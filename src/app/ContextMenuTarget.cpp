#include "app/ContextMenuTarget.h"

#include "platform/FileSystem.h"
#include "platform/ShellLink.h"

#include <QDir>

namespace veridon {
namespace {

QString windowsPathOf(const FileSystem& files, const QString& requested)
{
    if (!requested.startsWith(QLatin1Char('/')))
        return requested;
    const QString windows = files.toWindowsPath(QDir::cleanPath(requested));
    return windows.isEmpty() ? requested : windows;
}

bool isFolder(const FileSystem& files, const QString& path)
{
    const std::optional<FileEntry> entry = files.stat(path);
    return entry && (entry->attributes & FileAttribute::Directory);
}

} // namespace

QString contextMenuScanTarget(const FileSystem& files, const QString& requested)
{
    const QString path = windowsPathOf(files, requested);
    if (!path.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive) || isFolder(files, path))
        return path;
    const std::optional<QByteArray> bytes = files.readFile(path, kMaxShellLinkBytes);
    if (!bytes)
        return path;
    const std::optional<QString> target = shellLinkTarget(
        {reinterpret_cast<const std::uint8_t*>(bytes->constData()), std::size_t(bytes->size())});
    return target ? *target : path;
}

} // namespace veridon
