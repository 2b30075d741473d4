/*
 * Opens the folder above the item a Windows path names and hands back the item's last component
 * through `name`; an invalid or componentless path yields nullptr.
 */
#include "platform/FolderHandle.h"

#include "platform/WindowsPath.h"

namespace veridon {

std::unique_ptr<FolderHandle> openParentFolder(const FileSystem& files, const QString& path,
                                               QString& name)
{
    WindowsPath parent = WindowsPath::parse(path);
    if (!parent.isValid() || parent.components.isEmpty())
        return nullptr;
    name = parent.components.takeLast();
    return files.openFolder(parent.toString());
}

} // namespace veridon
