#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace veridon {

// A hash table of the definitions ("ThreatName,MD5[,Location]" lines), kept
// in file order. The table keeps the member's own bytes and indexes into them,
// so a million lines cost little more than their text; threat names and
// locations become strings only for hits.
class HashTable
{
public:
    // Parses every line; line i of the member is entry i.
    void load(QByteArray utf8Text);
    void clear();

    int size() const { return int(m_entries.size()); }
    QString threatName(int index) const;
    QString location(int index) const;

    // Bisection over the MD5 field in file order with a comparison that ignores
    // letter case; the first exact hit answers. The table must be sorted by
    // that field, as the definitions tool checks; -1 when not found.
    int find(std::string_view md5) const;

private:
    struct Entry
    {
        std::uint32_t name, nameLength;
        std::uint32_t key, keyLength; // the MD5 field, upper-cased in place
        std::uint32_t location, locationLength;
    };

    // A step of the bisection's first levels: the middle entry's key in brief.
    struct Step
    {
        std::uint64_t head = 0; // its first eight bytes as a number, when it has eight
        bool hasHead = false;
    };
    static constexpr int kStepLevels = 10;

    std::string_view view(std::uint32_t offset, std::uint32_t length) const;
    void buildSteps(std::size_t node, int low, int high, int level);

    QByteArray m_text;
    std::vector<Entry> m_entries;
    // The middles the first levels of every bisection visit, in one small
    // array (node k, its halves 2k and 2k+1): each look-up takes most of its
    // steps there instead of at two scattered places of the whole table.
    std::vector<Step> m_steps;
};

} // namespace veridon
