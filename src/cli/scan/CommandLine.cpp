/*
 * Splits the process arguments into words and removes the options shared by every veridon-scan
 * command, leaving the command word and its own arguments in words.
 */
#include "cli/scan/CommandLine.h"

namespace veridon::cli {

CommandLine parseCommandLine(int argc, char** argv)
{
    CommandLine line;
    line.words = ArgumentWords::of(argc, argv).words;
    line.prefix = line.takeValue(QStringLiteral("--prefix")).value_or(QString());
    line.programDir = line.takeValue(QStringLiteral("--program-dir")).value_or(QString());
    line.dataDir = line.takeValue(QStringLiteral("--data-dir")).value_or(QString());
    // The bitwise | makes sure both flags are always taken out of the words; || would leave -h
    // behind whenever --help was present.
    line.help = line.takeFlag(QStringLiteral("--help")) | line.takeFlag(QStringLiteral("-h"));
    line.version = line.takeFlag(QStringLiteral("--version"));
    return line;
}

} // namespace veridon::cli
