/*
 * Reads every row of cainfo with one statement and keeps only the rows whose columns pass the
 * checks below. It then sorts them by id and builds a bucket index on the top bits of the id. read
 * calls index once the rows are in. find relies on the order and the bucket starts that index
 * leaves, and digestText turns a kept digest back into text.
 */
#include "engine/files/ScanCacheSnapshot.h"

#include "platform/FileDigester.h"

#include <QString>
#include <algorithm>
#include <sqlite3.h>
#include <string_view>

namespace veridon {
namespace {

std::string_view columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // A NULL column gives a null pointer, which is read here as empty text.
    return {text ? text : "", std::size_t(sqlite3_column_bytes(statement, column))};
}

// A path hash as the look-up binds it: an integer of 32 bits.
std::optional<std::uint32_t> hashColumn(sqlite3_stmt* statement, int column)
{
    // A hash stored as text or real, or one outside 0..UINT32_MAX, is not one a look-up could
    // bind, so its row is dropped.
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER)
        return std::nullopt;
    const sqlite3_int64 value = sqlite3_column_int64(statement, column);
    if (value < 0 || value > sqlite3_int64(UINT32_MAX))
        return std::nullopt;
    return std::uint32_t(value);
}

// The write time only when its text is the one the cache writes for it
// (decimal digits, no leading zero), so that comparing numbers answers as
// comparing the texts would.
std::optional<std::uint64_t> canonicalTime(std::string_view text)
{
    // Up to 20 digits, the length of UINT64_MAX. "0" alone passes; "07" does not.
    if (text.empty() || text.size() > 20 || (text[0] == '0' && text.size() > 1))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        // A character below '0' wraps to a large unsigned value, so the one test rejects every
        // non-digit.
        const unsigned digit = unsigned(c) - unsigned('0');
        // value*10+digit overflows exactly when value exceeds (UINT64_MAX-digit)/10.
        if (digit > 9 || value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The value of a lower-case hexadecimal digit, 16 for anything else.
constexpr std::array<std::uint8_t, 256> kHexValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(16);
    for (int c = '0'; c <= '9'; ++c)
        values[std::size_t(c)] = std::uint8_t(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        values[std::size_t(c)] = std::uint8_t(c - 'a' + 10);
    return values;
}();

bool decodeDigest(std::string_view text, std::array<std::uint8_t, 16>& md5)
{
    if (text.size() != 32)
        return false;
    unsigned invalid = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t high = kHexValues[std::uint8_t(text[2 * i])];
        const std::uint8_t low = kHexValues[std::uint8_t(text[2 * i + 1])];
        // Only the invalid value 16 has bit 4 set, so one OR gathers any bad character. An
        // upper-case 'A' maps to 16 and fails the digest.
        invalid |= unsigned(high | low) & 16u;
        md5[i] = std::uint8_t(high << 4 | (low & 15));
    }
    return invalid == 0;
}

} // namespace

std::optional<ScanCacheSnapshot> ScanCacheSnapshot::read(sqlite3* db, const QByteArray& versionText)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "select id,id2,addt,strf,corever from cainfo;", -1, &statement,
                           nullptr) != SQLITE_OK)
        return std::nullopt;
    const std::string_view version(versionText.constData(), std::size_t(versionText.size()));
    ScanCacheSnapshot snapshot;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        // Breaking here leaves result at SQLITE_ROW, so a table with more kept rows than kMaxRows
        // gives nothing at the check below.
        if (snapshot.m_rows.size() == kMaxRows)
            break;
        Row row;
        const std::optional<std::uint32_t> id = hashColumn(statement, 0);
        const std::optional<std::uint32_t> id2 = hashColumn(statement, 1);
        const std::optional<std::uint64_t> addt = canonicalTime(columnText(statement, 2));
        if (!id || !id2 || !addt || !decodeDigest(columnText(statement, 3), row.md5))
            continue;
        row.id = *id;
        row.id2 = *id2;
        row.addt = *addt;
        row.currentVersion = columnText(statement, 4) == version;
        snapshot.m_rows.push_back(row);
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        return std::nullopt;
    snapshot.index();
    return snapshot;
}

void ScanCacheSnapshot::index()
{
    // The table hands its rows out in key order; sorting then costs a check.
    const auto byId = [](const Row& a, const Row& b) { return a.id < b.id; };
    if (!std::is_sorted(m_rows.begin(), m_rows.end(), byId))
        std::sort(m_rows.begin(), m_rows.end(), byId);
    int bits = 0;
    // Finds the smallest power of two not below the row count, at most 2^24. For example, 1000
    // rows give bits 10, a shift of 22 and 1025 bucket starts, the last of which is a sentinel.
    while (bits < 24 && (std::size_t(1) << bits) < m_rows.size())
        ++bits;
    m_bucketShift = 32 - bits;
    m_buckets.assign((std::size_t(1) << bits) + 1, std::uint32_t(m_rows.size()));
    // Going backward leaves each bucket with its lowest row. Buckets that get no rows still hold
    // the row count.
    for (std::size_t i = m_rows.size(); i-- > 0;)
        m_buckets[bucketOf(m_rows[i].id)] = std::uint32_t(i);
    // A bucket without rows starts where the next one does.
    for (std::size_t b = m_buckets.size() - 1; b-- > 0;)
        m_buckets[b] = std::min(m_buckets[b], m_buckets[b + 1]);
}

const ScanCacheSnapshot::Row* ScanCacheSnapshot::find(std::uint32_t id) const
{
    if (m_rows.empty())
        return nullptr;
    const std::size_t bucket = bucketOf(id);
    // Rows are sorted by id, so a larger id ends the search before the bucket does.
    for (std::uint32_t i = m_buckets[bucket]; i < m_buckets[bucket + 1]; ++i) {
        if (m_rows[i].id == id)
            return &m_rows[i];
        if (m_rows[i].id > id)
            break;
    }
    return nullptr;
}

QString ScanCacheSnapshot::digestText(const Row& row)
{
    return FileDigester::digestText(row.md5);
}

} // namespace veridon
