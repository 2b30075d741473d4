#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3;

namespace veridon {

// The rows of the scan cache read in one pass, for a run that looks up most of
// them: one pass over the table costs a fraction of as many look-ups by key.
//
// Only rows that a look-up by key would find in the same form are kept: an id
// and id2 a path hash can have, the write time as the decimal text the cache
// writes, a digest of 32 lower-case hexadecimal digits. Any other row is left
// out, and a file whose row is left out is hashed again as if it had none,
// which is always correct.
class ScanCacheSnapshot
{
public:
    static constexpr std::size_t kMaxRows = 400000; // about 18 MB

    struct Row
    {
        std::uint32_t id = 0;
        std::uint32_t id2 = 0;
        std::uint64_t addt = 0;
        std::array<std::uint8_t, 16> md5{};
        bool currentVersion = false;
    };

    // Every row of the table cainfo as `db` sees it now; nothing when the table
    // cannot be read or holds more than kMaxRows rows. `versionText` is the
    // definition version of this run.
    static std::optional<ScanCacheSnapshot> read(sqlite3* db, const QByteArray& versionText);

    // The row whose id is `id`, if one was kept.
    const Row* find(std::uint32_t id) const;

    // The digest of a row as the table holds it.
    static QString digestText(const Row& row);

private:
    void index();
    std::size_t bucketOf(std::uint32_t id) const
    {
        return m_bucketShift >= 32 ? 0 : std::size_t(id >> m_bucketShift);
    }

    std::vector<Row> m_rows; // by id
    // Where the rows of each range of ids begin: the ids are hashes, spread
    // evenly, so a look-up reads one or two rows past its bucket's start.
    std::vector<std::uint32_t> m_buckets;
    int m_bucketShift = 32;
};

} // namespace veridon
