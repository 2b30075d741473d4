#pragma once

#include "tools/TraceContext.h"

#include <array>

namespace veridon {

// One item of the privacy analysis: position i of the selection string selects
// item i of the table (counted from 1).
struct PrivacyItem
{
    const char* group; // "Internet Explorer", "Firefox" ... "Applications"
    const char* name;  // handed to the handler
    TraceHandler handler;
};

inline constexpr int kPrivacyItemCount = 42;

// The items in selection order.
const std::array<PrivacyItem, kPrivacyItemCount>& privacyItems();

} // namespace veridon
