#pragma once

#include <QDateTime>
#include <optional>

namespace veridon::ui {

// What the auto-scan timer sees on one of its ticks.
struct AutoScanFacts
{
    int scanState = 0;
    bool scanThreadExists = false;
    bool automaticScanRuns = false; // kind 4 in state 7
    int autoScanSetting = 1;        // AutoScan: 1 when the computer is idle
    std::optional<quint64> idleMs;  // unknown when the session does not tell
    QDateTime lastScan;             // invalid: never scanned
    QDateTime now;
    std::optional<int> processorLoad; // percent over all processors; unknown on error
};

enum class AutoScanAction
{
    None,
    Start,   // post command 108
    Abandon, // the user is back: stop the automatic scan quietly
};

// The auto-scan timer's decision: start when nothing is on the scan page, the
// setting asks for idle-time scans, the user has been away more than five
// minutes, the last scan lies more than a day back and the processors are
// less than 30 % busy; abandon a running automatic scan when the user is back.
// An idle time or load the system cannot tell never starts or abandons a scan.
AutoScanAction autoScanAction(const AutoScanFacts& facts);

} // namespace veridon::ui
