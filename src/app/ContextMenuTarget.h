#pragma once

#include <QString>

namespace veridon {

class FileSystem;

// The path that a scan asked for by the file manager's context menu covers.
// The request names a Windows path or a host path (the host's file managers
// know only those); a host path becomes the Windows path of the environment's
// drive that holds it. A shortcut (".lnk", not a folder of that name) stands
// for its target; a shortcut that cannot be read or resolved is scanned as
// the path given.
QString contextMenuScanTarget(const FileSystem& files, const QString& requested);

} // namespace veridon
