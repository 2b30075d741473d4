#pragma once

#include "cli/scan/Command.h"

namespace veridon::cli {

// veridon-scan window-scan [--object NAME] [--] PATH: the file manager's "Scan
// with Teliq Veridon". Hands the Windows path of PATH to the window through the
// shared value orvelext_filename, starting the window first when none answers.
int runWindowScan(CommandContext& context);

} // namespace veridon::cli
