#pragma once

#include <QByteArray>
#include <cstddef>

namespace veridon {

// The bytes of the shared block, laid out for the tray program, the updater and
// the context-menu extension: an unsigned 32-bit entry count, then entries of
// 1,548 bytes (lock word, changed flag, type name and value name as a length byte
// and up to 255 single-byte characters, a signed 32-bit data length, 1,024 data
// bytes), all little-endian.
//
// Another program may have written anything here, so every count, length and
// index read from the block is bounded by the room it has; nothing is trusted.
class DataStateBlock
{
public:
    static constexpr std::size_t kSize = 154804;
    static constexpr std::size_t kEntrySize = 1548;
    static constexpr int kSlots = 100;     // entries the block has room for
    static constexpr int kMaxEntries = 99; // entries are only created below this count
    static constexpr int kMaxNameBytes = 255;
    static constexpr int kMaxDataBytes = 1024;

    struct Entry
    {
        QByteArray typeName;
        QByteArray valueName;
        // The whole data area: readers convert by type from its start, as the
        // other programs do, whatever the stored length says.
        QByteArray data;
    };

    // `bytes` holds kSize bytes and outlives this object.
    explicit DataStateBlock(unsigned char* bytes);

    // The stored count, bounded by the block's room.
    int count() const;
    // The first entry with exactly these names, or -1.
    int find(QByteArrayView typeName, QByteArrayView valueName) const;
    // Stores the data (cut to 1,024 bytes) under the entry's lock and marks it
    // changed, creating the entry first when missing. False when the entry is
    // missing and the block already holds 99: the write is lost.
    bool write(QByteArrayView typeName, QByteArrayView valueName, QByteArrayView data);
    // The names and the data area of an entry below count(), the data copied
    // under its lock so that a concurrent write is never seen half done.
    Entry read(int index) const;
    // Clears the entry's changed flag; true when it was set. Of several
    // watchers only one sees a given change.
    bool takeChange(int index);

private:
    unsigned char* entryAt(int index) const;

    unsigned char* m_bytes;
};

} // namespace veridon
