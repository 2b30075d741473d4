#pragma once

#include "cli/scan/Command.h"

namespace veridon::cli {

// `veridon-scan state dump | get TYPE NAME | set TYPE NAME VALUE | watch TYPE NAME`:
// the values shared with the tray program and the other companions.
int runState(CommandContext& context);

} // namespace veridon::cli
