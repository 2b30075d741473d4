#include "ui/StartSwitch.h"

#include "platform/SingleInstance.h"
#include "ui/MainFormCommand.h"

namespace veridon::ui {

StartSwitch startSwitchOf(const QStringList& arguments)
{
    if (arguments.size() != 1)
        return StartSwitch::None;
    if (arguments.first() == QLatin1String("/Schedule"))
        return StartSwitch::Schedule;
    if (arguments.first() == QLatin1String("/AutoScan"))
        return StartSwitch::AutoScan;
    return StartSwitch::None;
}

void handOver(SingleInstance& instance, StartSwitch startSwitch)
{
    // A running instance that does not answer is not reported, as a window
    // that cannot be found is not.
    switch (startSwitch) {
    case StartSwitch::Schedule:
        instance.sendCommand(MainFormCommand::kScheduledScan, kScheduleSendTimeoutMs);
        break;
    case StartSwitch::AutoScan:
        break;
    case StartSwitch::None:
        instance.postCommand(MainFormCommand::kBringToFront);
        break;
    }
}

} // namespace veridon::ui
