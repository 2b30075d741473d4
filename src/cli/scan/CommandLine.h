#pragma once

#include "cli/common/ArgumentWords.h"

namespace veridon::cli {

// Options shared by every veridon-scan command, and the words that remain.
struct CommandLine : ArgumentWords
{
    QString prefix;     // --prefix DIR
    QString programDir; // --program-dir DIR
    QString dataDir;    // --data-dir DIR
    bool help = false;
    bool version = false;
};

CommandLine parseCommandLine(int argc, char** argv);

} // namespace veridon::cli
