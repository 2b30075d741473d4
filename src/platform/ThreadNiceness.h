#pragma once

namespace veridon {

// Gives the calling thread a scheduling niceness of its own (positive: it
// yields to the rest of the system). A value below the current one needs a
// privilege the user usually lacks; the request is then quietly refused and
// the thread keeps its niceness. Returns whether it was applied.
bool setCurrentThreadNiceness(int niceness);

} // namespace veridon
