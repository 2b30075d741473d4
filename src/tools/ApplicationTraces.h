#pragma once

#include "tools/TraceContext.h"

namespace veridon {

// The item handler of the seventeen applications of the trace catalogue
// ("office" ... "7zip"): their folder walks, files and registry entries.
void scanApplication(TraceContext& context, const QString& item);

} // namespace veridon
