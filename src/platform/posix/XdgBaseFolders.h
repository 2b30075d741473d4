#pragma once

#include <QString>

namespace veridon {

// The user's XDG base folders: the variable when it holds an absolute path (the
// base-directory rules ignore a relative one), else the default below the home
// folder ($HOME, or the account's home when a service start left it unset).
QString xdgConfigHome(); // $XDG_CONFIG_HOME, ~/.config
QString xdgDataHome();   // $XDG_DATA_HOME, ~/.local/share

} // namespace veridon
