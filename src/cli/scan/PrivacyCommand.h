#pragma once

#include "cli/scan/Command.h"

namespace veridon::cli {

// `veridon-scan privacy [--selection S] [--format text|json]`: the privacy
// analysis of the environment, as the status check runs it, and its report.
int runPrivacy(CommandContext& context);

} // namespace veridon::cli
