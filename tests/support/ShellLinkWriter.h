#pragma once

#include <QByteArray>
#include <QString>

namespace veridon::test {

// A shell link (".lnk") file as Windows and Wine write one for a local file:
// the header, optionally an item list, and a LinkInfo structure with the
// local base path and common path suffix; then, when asked for, the string
// data (a description and arguments) and an environment-variables block.
struct ShellLinkPlan
{
    QString localBasePath;    // "C:\Program Files\App\app.exe"; empty: no local path
    QString commonPathSuffix; // appended to the base path
    bool unicode = false;     // the LinkInfo header also carries the Unicode texts
    bool withItemList = true; // an item list precedes the LinkInfo, as Wine writes it
    bool forceNoLinkInfo = false;
    bool withLinkInfo = true;
    QString description;              // string data, in Unicode; empty: none
    QString arguments;                // string data, in Unicode; empty: none
    QString environmentTarget;        // "%ProgramFiles%\App\app.exe"; empty: no such block
    bool environmentAnsiOnly = false; // the block's Unicode text left empty
};

QByteArray shellLinkBytes(const ShellLinkPlan& plan);

} // namespace veridon::test
