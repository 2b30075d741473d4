/*
 * Builds a throwaway SQLite cookie store in either of two browser layouts for tests.
 * writeCookieDatabase picks one schema and its matching insert statement from the constant pairs
 * below. It creates the tables in a single multi-statement exec. It then steps one prepared insert
 * per host, rebinding the host and a generated cookie name each time. Every other column gets the
 * fixed value written into the insert text.
 */
#include "support/CookieDatabaseWriter.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace veridon::test {
namespace {

const char kFirefoxSchema[] =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '',"
    " name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER,"
    " creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER,"
    " CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes));";
// Parameter ?1 is the host and ?2 the cookie name, the same numbering as kChromeInsert, so one
// binding loop serves both layouts.
const char kFirefoxInsert[] =
    "INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, creationTime,"
    " isSecure, isHttpOnly) VALUES (?2, 'v', ?1, '/', 4102444800, 0, 0, 0, 0)";

const char kChromeSchema[] =
    "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
    "INSERT INTO meta VALUES ('version', '9');"
    "CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL,"
    " name TEXT NOT NULL, value TEXT NOT NULL, path TEXT NOT NULL, expires_utc INTEGER NOT NULL,"
    " secure INTEGER NOT NULL, httponly INTEGER NOT NULL, last_access_utc INTEGER NOT NULL,"
    " has_expires INTEGER NOT NULL DEFAULT 1, persistent INTEGER NOT NULL DEFAULT 1,"
    " priority INTEGER NOT NULL DEFAULT 1, encrypted_value BLOB DEFAULT '',"
    " UNIQUE (host_key, name, path));";
const char kChromeInsert[] =
    "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, secure,"
    " httponly, last_access_utc) VALUES (13000000000000000, ?1, ?2, '', '/', 0, 0, 0, 0)";

} // namespace

void writeCookieDatabase(CookieBrowser browser, const QString& hostPath, const QStringList& hosts)
{
    // Deleting first means the CREATE TABLE statements meet an empty file; a table left from an
    // earlier run would make the exec fail.
    QFile::remove(hostPath);
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this function at once, leaving the test marked failed.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(hostPath).constData(), &db), SQLITE_OK);
    const bool firefox = browser == CookieBrowser::Firefox;
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, firefox ? kFirefoxSchema : kChromeSchema, nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, firefox ? kFirefoxInsert : kChromeInsert, -1, &insert, nullptr),
        SQLITE_OK);
    int serial = 0;
    for (const QString& host : hosts) {
        const QByteArray hostText = host.toUtf8();
        // Names run c1, c2, and so on, so a host listed twice still gets distinct (name, host,
        // path) keys and does not break either UNIQUE constraint.
        const QByteArray name = "c" + QByteArray::number(++serial);
        // SQLITE_TRANSIENT makes SQLite copy the text, because hostText and name are destroyed at
        // the end of each iteration.
        sqlite3_bind_text(insert, 1, hostText.constData(), int(hostText.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        // Reset rewinds the statement so it can be stepped again; both parameters are rebound on
        // the next pass.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Closing reports SQLITE_OK only once no prepared statement is left, which is why the finalize
    // call comes first.
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

} // namespace veridon::test
