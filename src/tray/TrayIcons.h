#pragma once

#include <QIcon>

namespace veridon::tray {

// The tray icon: a shield, green at rest, with a magnifier while a scan runs.
QIcon trayIcon(bool scanning);

} // namespace veridon::tray
