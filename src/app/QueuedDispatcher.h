#pragma once

#include "app/TDataThread.h"

class QObject;

namespace veridon {

// Runs each watch report on the thread of `receiver` through its event loop:
// the window thread for the windowed program, the main thread of a command that
// runs a QCoreApplication. `receiver` must outlive the TDataState it serves.
TDataThread::Dispatcher queuedDispatcher(QObject* receiver);

} // namespace veridon
