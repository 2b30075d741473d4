#pragma once

class QCoreApplication;

namespace veridon {

// Ends the application's event loop on SIGINT or SIGTERM, so a command that
// runs until interrupted, or a program the session ends, finishes cleanly. Call once, before
// exec().
void quitOnStopSignals(QCoreApplication& application);

} // namespace veridon
