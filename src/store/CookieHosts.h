#pragma once

#include <QString>

namespace veridon {

class FileSystem;

// The cookie reader of the privacy analysis: the host names of the cookies in
// a browser's SQLite cookie database of the scanned environment, each once and
// each followed by ";" ("example.com;.ads.example;"), in `hosts` (replaced).
//
// A running browser keeps its database open and locked, so the reader never
// opens the browser's file with SQLite: it reads the database and its
// write-ahead log or rollback journal through the environment's files (plain
// files only, within a size bound), and lets SQLite work on a private copy in
// a folder only this user can enter, removed right after. The browser is never
// waited for and its files are never changed. A missing, unreadable, locked,
// damaged or foreign database (another browser's, or not SQLite at all) gives
// an empty text, never an error.

// `ScanMozCk`: the hosts of a Firefox cookies.sqlite (table moz_cookies).
void ScanMozCk(QString& hosts, const FileSystem& files, const QString& databasePath);
// `ScanChromeCk`: the hosts of a Chrome "Cookies" database (table cookies).
void ScanChromeCk(QString& hosts, const FileSystem& files, const QString& databasePath);

} // namespace veridon
