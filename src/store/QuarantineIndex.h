#pragma once

#include "platform/FileLock.h"
#include "store/TExtIniFile.h"
#include "store/TZLBArc2.h"

#include <QString>
#include <optional>

namespace veridon {

class QuarantineStore;

// The quarantine's index archive, opened for one change: the store's lock is
// taken first and held until the object goes, so nobody changes the index
// between this reading and the writing back.
class QuarantineIndex
{
public:
    // Locks and reads the index. A missing index reads as empty (save() creates
    // it); an index that cannot be read throws EQuarantine(kBrokenIndex) with
    // the archive's message, and is never replaced: its entries would be lost.
    explicit QuarantineIndex(const QuarantineStore& store);

    bool exists() const { return m_exists; }
    // Whether the archive has the index member (names compare without case).
    bool hasMember() const { return m_member >= 0; }
    TExtIniFile& text() { return m_text; }
    // Stores the text as the index member (under its stored name, "Info.db" when
    // new): written to a new file beside the index and renamed over it.
    void save();

private:
    std::optional<FileLock> m_lock;
    TZLBArc2 m_archive;
    TExtIniFile m_text;
    bool m_exists = false;
    int m_member = -1;
};

// Reads the index member of an open index archive; empty text without one.
TExtIniFile readIndexText(TZLBArc2& index);

} // namespace veridon
