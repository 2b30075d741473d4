#pragma once

#include "cli/scan/Command.h"

namespace veridon::cli {

// `veridon-scan status [--check] [--format text|json]`: the values of the
// Status page; with --check also the security analysis.
int runStatus(CommandContext& context);

} // namespace veridon::cli
