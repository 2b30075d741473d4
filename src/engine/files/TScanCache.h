#pragma once

#include "engine/files/DigestCache.h"
#include "engine/files/PathHash.h"
#include "engine/files/ScanCacheSnapshot.h"
#include "engine/session/TSdScanThread.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace veridon {

class FileDigester;
class FileSystem;
class TSQLiteDatabase;
class TSQLiteStatement;

// The scan cache: for every file the file checks hashed, its MD5 digest and the
// definition version it was last checked against, in the SQLite database
// "ORVELDataBase.db" of the own state folder (table cainfo). Look-ups run at
// once; changes are queued and written in batches of one transaction each.
// A run that looks up many files reads the whole table once and answers the
// rest of its look-ups from memory.
class TScanCache final : public DigestCache
{
public:
    static constexpr int kBatchSize = 2000;
    static const QString kFileName; // "ORVELDataBase.db"

    // Opens (or creates) the database file and the table; throws
    // ESQLiteException when it cannot. `files` gives last-write times and, for
    // GetDigest(path), the file's content.
    TScanCache(const QString& databaseFile, QString version, const FileSystem& files);
    // Writes what is pending.
    ~TScanCache() override;
    TScanCache(const TScanCache&) = delete;
    TScanCache& operator=(const TScanCache&) = delete;

    Digest GetDigest(const QString& path) override;
    Digest GetDigest(const QString& path, std::optional<std::uint64_t> lastWriteTime,
                     const std::function<QString()>& computeDigest) override;
    std::optional<Row> LookUp(const QString& path, std::uint64_t lastWriteTime) override;
    Digest Settle(const QString& path, std::uint64_t lastWriteTime, const std::optional<Row>& row,
                  const std::function<QString()>& computeDigest) override;
    void Forget(const QString& path) override;
    void Flush() override;

    int pendingCount() const { return int(m_pending.size()); }

private:
    // A change waiting for the next batch.
    struct Pending
    {
        enum Kind : std::uint8_t
        {
            Refresh,
            Forget,
            Store
        } kind;
        std::int64_t id;
        std::int64_t id2 = 0;
        QString addt; // FILETIME as decimal text
        QString md5;
    };
    struct LookUpStatement;

    void flushIfFull();
    void endReading();
    const ScanCacheSnapshot* snapshotFor(std::uint32_t id);
    void noteWritten(std::uint32_t id);

    QString m_version;
    QByteArray m_versionText; // m_version as the look-up compares it
    const FileSystem& m_files;
    std::unique_ptr<TSQLiteDatabase> m_db;
    std::unique_ptr<LookUpStatement> m_lookUp;
    std::unique_ptr<TSQLiteStatement> m_refresh;
    std::unique_ptr<TSQLiteStatement> m_forget;
    std::unique_ptr<TSQLiteStatement> m_store;
    std::vector<Pending> m_pending;
    std::unique_ptr<FileDigester> m_digester;
    PathKeys m_keys;
    bool m_reading = false; // a read transaction spans the look-ups between batches

    // The table read at once after this many look-ups, an eighth of the rows
    // it seems to hold: past that, reading them all costs less than looking
    // the rest up one by one would, if the run goes on as it began.
    std::int64_t m_lookUpsBeforeSnapshot = 0;
    std::int64_t m_lookUps = 0;
    bool m_snapshotTaken = false;
    std::optional<ScanCacheSnapshot> m_snapshot;
    // The keys written since the table was read: looked up by key.
    std::unordered_set<std::uint32_t> m_writtenSinceSnapshot;
};

// Opens the scan cache of the own state folder (a host path) for each run.
ScanCacheFactory scanCacheIn(const QString& stateDir, const FileSystem& files);

} // namespace veridon
