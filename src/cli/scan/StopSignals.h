#pragma once

class QCoreApplication;

namespace veridon::cli {

// Ends the application's event loop on SIGINT or SIGTERM, so a command that
// runs until interrupted finishes cleanly. Call once, before exec().
void quitOnStopSignals(QCoreApplication& application);

} // namespace veridon::cli
