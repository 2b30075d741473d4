/*
 * Records scan and removal statistics through TSetting::update, making each change inside the
 * callback so it applies to the values update supplies, with counters clamped to int's range.
 */
#include "app/ScanStatistics.h"

#include "app/TSetting.h"

#include <algorithm>
#include <limits>

namespace veridon {
namespace {

// Counters stay at the largest stored number instead of wrapping to negative.
int saturatedSum(int a, std::int64_t b)
{
    // Adding in 64 bits first avoids overflow: a = 2147483647, b = 1 gives 2147483648, clamped
    // back to 2147483647.
    const std::int64_t sum = std::int64_t(a) + b;
    return int(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

} // namespace

bool recordScanStart(TSetting& settings, const QDateTime& now)
{
    return settings.update([&](TSetting& s) {
        s.TotalScans = saturatedSum(s.TotalScans, 1);
        s.LastScan = now;
    });
}

bool recordScanEnd(TSetting& settings, std::int64_t detections)
{
    return settings.update([&](TSetting& s) {
        // Adding to zero only narrows the 64-bit count to int, clamped.
        s.LastInjectsFound = saturatedSum(0, detections);
        s.TotalInjectsFound = saturatedSum(s.TotalInjectsFound, detections);
    });
}

bool recordRemovalEnd(TSetting& settings)
{
    return settings.update([](TSetting& s) { s.countQuarantined(); });
}

} // namespace veridon
