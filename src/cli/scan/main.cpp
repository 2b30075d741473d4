// veridon-scan: the command-line scanner over the shared engine.
#include "cli/scan/Command.h"
#include "cli/scan/EnvCommand.h"
#include "cli/scan/PrivacyCommand.h"
#include "cli/scan/PsCommand.h"
#include "cli/scan/QuarantineCommand.h"
#include "cli/scan/RegCommand.h"
#include "cli/scan/ScanRun.h"
#include "cli/scan/ScheduleCommand.h"
#include "cli/scan/StateCommand.h"
#include "cli/scan/StatusCommand.h"
#include "cli/scan/WindowScanCommand.h"

#include <cstdio>
#include <exception>
#include <iterator>

using namespace veridon;
using namespace veridon::cli;

namespace {

// Commands other than the scan itself; a line whose first word names none of
// them is a scan.
const Command kCommands[] = {
    {"help", "help", nullptr}, // answered before any folder is resolved
    {"ps", "ps                        list running processes (pid, name, image path)", runPs},
    {"quarantine",
     "quarantine list | restore [--force] ID PATH | delete ID\n"
     "                            the quarantined files of the program folder",
     runQuarantine},
    {"env", "env                       the Wine prefix: drives, Windows version, special folders",
     runEnv},
    {"reg", "reg query KEY [VALUE]     a registry key's values and subkeys, as reg.exe prints them",
     runReg},
    {"privacy",
     "privacy [--selection S] [--format text|json]\n"
     "                            the privacy traces and their report (S: a character\n"
     "                            per item, 1 selects; default: TW_Config.ini of the\n"
     "                            data folder); exit status 0, 2 on an error",
     runPrivacy},
    {"state",
     "state dump | get TYPE NAME | set TYPE NAME VALUE | watch TYPE NAME\n"
     "                            the values shared with the tray program (TYPE string,\n"
     "                            integer or boolean); get exits 1 when the value does\n"
     "                            not exist; watch prints each new value until\n"
     "                            interrupted, taking the change notices of that value;\n"
     "                            --object NAME uses another block than the user's",
     runState},
    {"schedule",
     "schedule list | set-scan DAY HH:MM | delete-scan\n"
     "                            the weekly scan in the user's scheduler (systemd\n"
     "                            user timers, else crontab); DAY monday ... sunday",
     runSchedule},
    {"status",
     "status [--check] [--format text|json]\n"
     "                            the security status; --check adds the security analysis",
     runStatus},
    {"window-scan",
     "window-scan [--] PATH     scan a file or folder in the window (the file\n"
     "                            manager's \"Scan with Teliq Veridon\"): hands its\n"
     "                            Windows path over, starting the window if needed",
     runWindowScan},
};

// Prints the fixed scan and option text, then one "veridon-scan" line per entry of kCommands, so a
// new command gets its help line just by adding its entry with a usage text.
void printHelp()
{
    std::fputs(
        "Usage: veridon-scan [options] [TARGET...]   scan (smart scan without targets)\n"
        "       veridon-scan [options] command\n"
        "\n"
        "Scan options:\n"
        "  --full              scan the environment's fixed and removable drives\n"
        "  TARGET...           custom scan of folders (Windows paths, or host paths)\n"
        "  --one PATH          scan one file or folder\n"
        "  --areas BITS        areas text, e.g. 11111111111 (Running Processes, Critical\n"
        "                      Areas, File System, Browser Objects, System Hijacks,\n"
        "                      Tracking Cookies, Windows Registry, Recent Active Threats,\n"
        "                      Unwanted Programs)\n"
        "  --all-files         check every file, not only executables\n"
        "  --no-all-files      check only the usual file types\n"
        "  --max-size MB       skip files of this size or larger\n"
        "  --format FORMAT     text (default), tsv or json\n"
        "  --remove            remove what was found\n"
        "  --quarantine        with --remove: keep a quarantine copy of each file\n"
        "  --no-quarantine     with --remove: delete without a quarantine copy\n"
        "  --no-ignore         keep detections that Ignore.ini lists\n"
        "  Options not given take their values from config.ini (ScanAllFiles,\n"
        "  ScanMaxFilesize, QuarantineRemove), as the window's scans do; every scan\n"
        "  counts in the statistics of the status page.\n"
        "  Exit status: 0 nothing found or all removed, 1 detections remain, 2 error.\n"
        "\n"
        "Options:\n"
        "  --prefix DIR        the Wine prefix to scan (default: $WINEPREFIX, else ~/.wine)\n"
        "  --program-dir DIR   the program folder (definitions, quarantine, scan cache)\n"
        "  --data-dir DIR      the data folder (config.ini, Ignore.ini, TW_Config.ini)\n"
        "  --version           print the version and exit\n"
        "  -h, --help          print this help and exit\n"
        "\n"
        "Commands:\n",
        stdout);
    // Multi-line usages carry their own indentation after each "\n", so each is printed as it
    // stands under its first line.
    for (const Command& command : kCommands)
        std::printf("  veridon-scan %s\n", command.usage);
}

} // namespace

// The version and the help are answered before any folder is resolved. When both are asked for,
// --version wins.
int main(int argc, char** argv)
{
    // Any std::exception thrown from parsing, from resolving the folders, from a command or from
    // the scan ends in the catch below.
    try {
        CommandLine line = parseCommandLine(argc, argv);
        if (line.version) {
            std::printf("veridon-scan %s\n", VERIDON_VERSION);
            return kExitClean;
        }
        // "help" as the first word has to be caught here: its kCommands entry has no run function,
        // so the lookup below would skip it and take "help" as a scan target.
        if (line.help || (!line.words.isEmpty() && line.words.first() == QLatin1String("help"))) {
            printHelp();
            return kExitClean;
        }
        // The folders are resolved only once the line needs them, which is not the case for
        // --version or help.
        const OwnPaths paths = OwnPaths::resolve(line.programDir, line.dataDir);
        CommandContext context{line, paths};
        // Without any word the line can only be a scan, so the lookup is skipped.
        if (!line.words.isEmpty()) {
            for (const Command& command : kCommands) {
                // The first word must equal a command name exactly, in the same letter case.
                // Entries without a run function are passed over, and the first match wins.
                if (command.run && line.words.first() == QLatin1String(command.name)) {
                    // The command name is dropped from line.words before its handler runs. The
                    // handler is given the context built from this line.
                    line.words.removeFirst();
                    return command.run(context);
                }
            }
        }
        // Any other first word, or none, means a scan. For example, "veridon-scan C:\foo" reaches
        // runScan with the words ["C:\foo"].
        return runScan(context);
    } catch (const std::exception& e) {
        // The message is prefixed with the program name and goes to standard error. The exit
        // status is kExitError, which the help text gives as 2.
        std::fprintf(stderr, "veridon-scan: %s\n", e.what());
        return kExitError;
    }
}
