#pragma once

#include "tools/TraceContext.h"

namespace veridon {

// The item handlers of the browsers and of Windows itself. Each shows what it
// examines, does nothing once a stop was requested, and ignores item names it
// does not know.

// "IEUrl", "Cookies", "History", "Index.dat", "AutoFormHistory", "AutoPassHistory".
void scanInternetExplorer(TraceContext& context, const QString& item);
// "Cookie", "Download History", "History", "Saved Form", "Cache" of the profile
// that profiles.ini names first (Profile0).
void scanFirefox(TraceContext& context, const QString& item);
// The same items of the "Default" profile.
void scanChrome(TraceContext& context, const QString& item);
// "Cookie", "History", "Cache".
void scanOpera(TraceContext& context, const QString& item);
// "Cookie", "Cache", "History", "SavedForm".
void scanSafari(TraceContext& context, const QString& item);
// "Recent", "StartMenu".
void scanWindows(TraceContext& context, const QString& item);

} // namespace veridon
