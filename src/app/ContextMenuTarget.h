#pragma once

#include <QString>

namespace veridon {

class Environment;

// The path that a scan asked for by the file manager's context menu covers.
// The request names a Windows path or a host path (the host's file managers
// know only those); a host path becomes the Windows path of the environment's
// drive that holds it. A shortcut (".lnk", not a folder of that name) stands
// for its target: its local path, else its target through environment
// variables, expanded for the environment's user, when that is there; a
// shortcut that cannot be read or resolved is scanned as the path given.
QString contextMenuScanTarget(const Environment& environment, const QString& requested);

} // namespace veridon
