#pragma once

#include <QString>
#include <QStringList>

namespace veridon::test {

enum class CookieBrowser
{
    Firefox, // cookies.sqlite: table moz_cookies, column host, write-ahead log
    Chrome,  // Cookies: table cookies, column host_key, rollback journal
};

// Creates a browser's cookie database with one cookie per entry of `hosts`
// (a host may repeat: each entry gets its own cookie name), in the browser's
// own table layout.
void writeCookieDatabase(CookieBrowser browser, const QString& hostPath, const QStringList& hosts);

} // namespace veridon::test
