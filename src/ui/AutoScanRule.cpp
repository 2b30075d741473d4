/*
 * Reduces one timer tick's facts to a single action, checking the start conditions before the
 * abandon condition.
 */
#include "ui/AutoScanRule.h"

#include <cstdlib>

namespace veridon::ui {
namespace {

constexpr quint64 kAwayMs = 300'000;
constexpr qint64 kDaySeconds = 86'400;
constexpr int kBusyPercent = 30;

} // namespace

AutoScanAction autoScanAction(const AutoScanFacts& facts)
{
    // Exactly 300 000 ms counts as neither away nor back, so it neither starts nor abandons a
    // scan.
    const bool away = facts.idleMs && *facts.idleMs > kAwayMs;
    const bool dayPassed =
        !facts.lastScan.isValid() || std::llabs(facts.lastScan.secsTo(facts.now)) > kDaySeconds;
    const bool quiet = facts.processorLoad && *facts.processorLoad < kBusyPercent;
    if (facts.scanState == 0 && facts.autoScanSetting == 1 && away && dayPassed && quiet)
        return facts.scanThreadExists ? AutoScanAction::None : AutoScanAction::Start;
    const bool back = facts.idleMs && *facts.idleMs < kAwayMs;
    if (facts.scanThreadExists && facts.automaticScanRuns && back)
        return AutoScanAction::Abandon;
    return AutoScanAction::None;
}

} // namespace veridon::ui
