#pragma once

#include <QStringList>

namespace veridon {
class SingleInstance;
}

namespace veridon::ui {

// The start-up switch: only a single argument is examined, compared exactly
// (case-sensitive, untrimmed) with "/Schedule" and "/AutoScan".
enum class StartSwitch
{
    None,
    Schedule,
    AutoScan,
};

// `arguments` are the command-line arguments after the program name.
StartSwitch startSwitchOf(const QStringList& arguments);

// What a second start hands to the running instance: "/Schedule" sends 106
// and returns once the window has handled it, "/AutoScan" sends nothing,
// anything else posts 103.
void handOver(SingleInstance& instance, StartSwitch startSwitch);

// How long a second "/Schedule" start waits for the running window.
constexpr int kScheduleSendTimeoutMs = 30000;

} // namespace veridon::ui
