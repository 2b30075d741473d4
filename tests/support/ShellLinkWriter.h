#pragma once

#include <QByteArray>
#include <QString>

namespace veridon::test {

// A shell link (".lnk") file as Windows and Wine write one for a local file:
// the header, optionally an item list, and a LinkInfo structure with the
// local base path and common path suffix.
struct ShellLinkPlan
{
    QString localBasePath;    // "C:\Program Files\App\app.exe"; empty: no local path
    QString commonPathSuffix; // appended to the base path
    bool unicode = false;     // the LinkInfo header also carries the Unicode texts
    bool withItemList = true; // an item list precedes the LinkInfo, as Wine writes it
    bool forceNoLinkInfo = false;
};

QByteArray shellLinkBytes(const ShellLinkPlan& plan);

} // namespace veridon::test
