#pragma once

#include "cli/scan/Command.h"

namespace veridon::cli {

// `veridon-scan schedule list | set-scan DAY HH:MM | delete-scan`: the weekly
// tasks in the user's scheduler.
int runSchedule(CommandContext& context);

} // namespace veridon::cli
