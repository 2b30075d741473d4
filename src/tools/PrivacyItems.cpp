/*
 * Defines the table of the 42 privacy items in selection order. Each row pairs a group and an item
 * name with the handler that receives that name, so position i of the selection string runs row
 * i−1. TPrivacyScanner walks the table by position and relies on its layout for the Firefox and
 * Chrome running checks.
 */
#include "tools/PrivacyItems.h"

#include "tools/ApplicationTraces.h"
#include "tools/BrowserTraces.h"

namespace veridon {

const std::array<PrivacyItem, kPrivacyItemCount>& privacyItems()
{
    // A function-local static, built once on first call and shared by every later call.
    // TPrivacyScanner treats positions 7–11 as Firefox and 12–16 as Chrome, so rows must not move
    // without changing those ranges. Names must match the handlers' spellings exactly, e.g.
    // "Cookies" for Internet Explorer but "Cookie" for the other browsers. Application names must
    // equal a catalogue item or the handler does nothing.
    static const std::array<PrivacyItem, kPrivacyItemCount> items = {{
        {"Internet Explorer", "IEUrl", scanInternetExplorer},
        {"Internet Explorer", "Cookies", scanInternetExplorer},
        {"Internet Explorer", "History", scanInternetExplorer},
        {"Internet Explorer", "Index.dat", scanInternetExplorer},
        {"Internet Explorer", "AutoFormHistory", scanInternetExplorer},
        {"Internet Explorer", "AutoPassHistory", scanInternetExplorer},
        {"Firefox", "Cookie", scanFirefox},
        {"Firefox", "Download History", scanFirefox},
        {"Firefox", "History", scanFirefox},
        {"Firefox", "Saved Form", scanFirefox},
        {"Firefox", "Cache", scanFirefox},
        {"Chrome", "Cookie", scanChrome},
        {"Chrome", "Download History", scanChrome},
        {"Chrome", "History", scanChrome},
        {"Chrome", "Saved Form", scanChrome},
        {"Chrome", "Cache", scanChrome},
        {"Opera", "Cookie", scanOpera},
        {"Opera", "History", scanOpera},
        {"Opera", "Cache", scanOpera},
        {"Safari", "Cookie", scanSafari},
        {"Safari", "Cache", scanSafari},
        {"Safari", "History", scanSafari},
        {"Safari", "SavedForm", scanSafari},
        {"Windows", "Recent", scanWindows},
        {"Windows", "StartMenu", scanWindows},
        {"Applications", "office", scanApplication},
        {"Applications", "vb", scanApplication},
        {"Applications", "delphi", scanApplication},
        {"Applications", "reader", scanApplication},
        {"Applications", "photoshop", scanApplication},
        {"Applications", "flash", scanApplication},
        {"Applications", "media", scanApplication},
        {"Applications", "real", scanApplication},
        {"Applications", "quicktime", scanApplication},
        {"Applications", "getright", scanApplication},
        {"Applications", "plus", scanApplication},
        {"Applications", "morpheus", scanApplication},
        {"Applications", "sun", scanApplication},
        {"Applications", "google", scanApplication},
        {"Applications", "winrar", scanApplication},
        {"Applications", "winzip", scanApplication},
        {"Applications", "7zip", scanApplication},
    }};
    return items;
}

} // namespace veridon
