#include "store/CookieHosts.h"

#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace veridon {
namespace {

// Cookie databases stay far below this; a larger file is not read at all.
constexpr quint64 kMaxDatabaseBytes = 128ULL * 1024 * 1024;
// A hostile schema (a generated column, a costly view) must not stall the
// analysis: the query is abandoned after this many virtual-machine steps.
constexpr int kStepsPerCheck = 1000;
constexpr int kMaxChecks = 500000;
constexpr int kMaxTextBytes = 1024 * 1024;

const char kSqliteMagic[] = "SQLite format 3";

struct CookieTable
{
    const char* table;
    const char* hostColumn;
};

constexpr CookieTable kFirefox{"moz_cookies", "host"};
constexpr CookieTable kChrome{"cookies", "host_key"};

struct DatabaseCloser
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Where the private copy goes: the user's runtime folder (memory, this user
// only) when there is one, else the temporary folder.
QString scratchBase()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    return QDir::tempPath();
}

bool writeCopy(const QString& hostPath, const QByteArray& bytes)
{
    QFile out(hostPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    return out.write(bytes) == bytes.size() && out.flush();
}

// The database with its companion files, as private copies in `folder`;
// the host path of the main copy, nothing when the database cannot be read.
std::optional<QString> copyDatabase(const FileSystem& files, const QString& databasePath,
                                    const QTemporaryDir& folder)
{
    const std::optional<QByteArray> main = files.readFile(databasePath, kMaxDatabaseBytes + 1);
    if (!main || quint64(main->size()) > kMaxDatabaseBytes ||
        !main->startsWith(QByteArray::fromRawData(kSqliteMagic, sizeof kSqliteMagic)))
        return std::nullopt;
    const QString copy = folder.filePath(QStringLiteral("cookies"));
    if (!writeCopy(copy, *main))
        return std::nullopt;
    // Recent changes of a running browser may still sit in its write-ahead log;
    // a rollback journal undoes a change caught half-written.
    for (const char* suffix : {"-wal", "-journal"}) {
        const std::optional<QByteArray> companion =
            files.readFile(databasePath + QLatin1String(suffix), kMaxDatabaseBytes + 1);
        if (companion && quint64(companion->size()) <= kMaxDatabaseBytes &&
            !writeCopy(copy + QLatin1String(suffix), *companion))
            return std::nullopt;
    }
    return copy;
}

int abandonLongQueries(void* checks)
{
    return ++*static_cast<int*>(checks) > kMaxChecks ? 1 : 0;
}

bool isTable(sqlite3* db, const char* name)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                           &raw, nullptr) != SQLITE_OK)
        return false;
    const Statement statement(raw);
    sqlite3_bind_text(raw, 1, name, -1, SQLITE_STATIC);
    return sqlite3_step(raw) == SQLITE_ROW;
}

// A host that the ";"-separated answer can carry, and that names something.
bool usableHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        if (c == QLatin1Char(';') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString hostsOf(const QString& copy, const CookieTable& table)
{
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(QFile::encodeName(copy).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const Database db(raw);
    if (opened != SQLITE_OK)
        return {};
    // The schema comes from the scanned environment: no functions of its own
    // choosing, no writes to the schema, bounded texts and effort.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, kMaxTextBytes);
    int checks = 0;
    sqlite3_progress_handler(raw, kStepsPerCheck, abandonLongQueries, &checks);

    if (!isTable(raw, table.table))
        return {};
    const QByteArray sql = QByteArray("SELECT DISTINCT \"") + table.hostColumn + "\" FROM \"" +
                           table.table + "\" ORDER BY 1";
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(raw, sql.constData(), -1, &rawStatement, nullptr) != SQLITE_OK)
        return {};
    const Statement statement(rawStatement);
    QString hosts;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rawStatement)) == SQLITE_ROW) {
        if (sqlite3_column_type(rawStatement, 0) != SQLITE_TEXT)
            continue;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rawStatement, 0));
        const QString host = QString::fromUtf8(text, sqlite3_column_bytes(rawStatement, 0));
        if (usableHost(host))
            hosts += host + QLatin1Char(';');
    }
    // A damaged database may fail part way: then it gives nothing rather than
    // some of its hosts.
    return step == SQLITE_DONE ? hosts : QString();
}

void readHosts(QString& hosts, const FileSystem& files, const QString& databasePath,
               const CookieTable& table)
{
    hosts.clear();
    QTemporaryDir folder(scratchBase() + QStringLiteral("/veridon-cookies-XXXXXX"));
    if (!folder.isValid())
        return;
    if (const std::optional<QString> copy = copyDatabase(files, databasePath, folder))
        hosts = hostsOf(*copy, table);
}

} // namespace

void ScanMozCk(QString& hosts, const FileSystem& files, const QString& databasePath)
{
    readHosts(hosts, files, databasePath, kFirefox);
}

void ScanChromeCk(QString& hosts, const FileSystem& files, const QString& databasePath)
{
    readHosts(hosts, files, databasePath, kChrome);
}

} // namespace veridon
