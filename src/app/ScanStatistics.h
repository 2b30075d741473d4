#pragma once

#include <QDateTime>
#include <cstdint>

namespace veridon {

class TSetting;

// The statistics every scan and removal leaves in the settings, whoever runs it
// (the window, the command line, a timer). Each changes the values against
// what config.ini holds now and saves them (TSetting::update), so runs of
// several programs at once all count; the caller then refreshes the status.
// Each returns whether the settings could be saved.

// Scan start: one scan more, started now.
bool recordScanStart(TSetting& settings, const QDateTime& now = QDateTime::currentDateTime());
// Scan end: the detections of the scan (before the ignore list drops any) are
// the last scan's and add to the total.
bool recordScanEnd(TSetting& settings, std::int64_t detections);
// Removal end: the quarantine is counted again.
bool recordRemovalEnd(TSetting& settings);

} // namespace veridon
