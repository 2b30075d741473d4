#include "app/DataStateBlock.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace veridon {
namespace {

constexpr std::size_t kLockOffset = 0;
constexpr std::size_t kChangedOffset = 4;
constexpr std::size_t kTypeNameOffset = 8;
constexpr std::size_t kValueNameOffset = 264;
constexpr std::size_t kLengthOffset = 520;
constexpr std::size_t kDataOffset = 524;

// A holder that has kept an entry for this long has died or been stopped while
// copying 1 KB; waiting longer would hang every program of the user for good.
constexpr auto kStaleLock = std::chrono::seconds(2);

std::atomic_ref<quint32> wordAt(unsigned char* at)
{
    return std::atomic_ref<quint32>(*reinterpret_cast<quint32*>(at));
}

// The entry's spin lock: an atomic exchange on its lock word, yielding the
// processor while another thread or program holds it.
class EntryLock
{
public:
    explicit EntryLock(unsigned char* entry) : m_word(wordAt(entry + kLockOffset))
    {
        const auto deadline = std::chrono::steady_clock::now() + kStaleLock;
        for (unsigned spins = 1; m_word.exchange(1, std::memory_order_acquire) != 0; ++spins) {
            std::this_thread::yield();
            if (spins % 1024 == 0 && std::chrono::steady_clock::now() > deadline)
                break; // taken over: the word is 1 and ours now
        }
    }
    ~EntryLock() { m_word.store(0, std::memory_order_release); }
    EntryLock(const EntryLock&) = delete;
    EntryLock& operator=(const EntryLock&) = delete;

private:
    std::atomic_ref<quint32> m_word;
};

QByteArrayView nameAt(const unsigned char* field)
{
    return QByteArrayView(reinterpret_cast<const char*>(field + 1), field[0]);
}

void storeName(unsigned char* field, QByteArrayView name)
{
    const auto length = std::min<qsizetype>(name.size(), DataStateBlock::kMaxNameBytes);
    field[0] = static_cast<unsigned char>(length);
    std::memcpy(field + 1, name.data(), std::size_t(length));
}

} // namespace

DataStateBlock::DataStateBlock(unsigned char* bytes) : m_bytes(bytes) {}

unsigned char* DataStateBlock::entryAt(int index) const
{
    return m_bytes + 4 + kEntrySize * std::size_t(index);
}

int DataStateBlock::count() const
{
    const quint32 stored = wordAt(m_bytes).load(std::memory_order_acquire);
    return int(std::min<quint32>(stored, kSlots));
}

int DataStateBlock::find(QByteArrayView typeName, QByteArrayView valueName) const
{
    const int entries = count();
    for (int i = 0; i < entries; ++i) {
        const unsigned char* entry = entryAt(i);
        if (nameAt(entry + kTypeNameOffset) == typeName &&
            nameAt(entry + kValueNameOffset) == valueName)
            return i;
    }
    return -1;
}

bool DataStateBlock::write(QByteArrayView typeName, QByteArrayView valueName, QByteArrayView data)
{
    int index = find(typeName, valueName);
    if (index < 0) {
        // Entry creation takes no lock in the block, so programs creating names at
        // the same moment can collide; the threads of this program at least take
        // turns, and look again once it is theirs.
        static std::mutex creation;
        const std::lock_guard turn(creation);
        index = find(typeName, valueName);
        if (index < 0) {
            const quint32 stored = wordAt(m_bytes).load(std::memory_order_acquire);
            if (stored >= quint32(kMaxEntries))
                return false;
            index = int(stored);
            unsigned char* entry = entryAt(index);
            storeName(entry + kTypeNameOffset, typeName);
            storeName(entry + kValueNameOffset, valueName);
            // Published after its names, so no reader meets a half-made entry.
            wordAt(m_bytes).store(stored + 1, std::memory_order_release);
        }
    }
    unsigned char* entry = entryAt(index);
    const auto length = std::min<qsizetype>(data.size(), kMaxDataBytes);
    const EntryLock lock(entry);
    qToLittleEndian<qint32>(qint32(length), entry + kLengthOffset);
    std::memcpy(entry + kDataOffset, data.data(), std::size_t(length));
    wordAt(entry + kChangedOffset).store(1, std::memory_order_release);
    return true;
}

DataStateBlock::Entry DataStateBlock::read(int index) const
{
    const unsigned char* entry = entryAt(index);
    Entry result{nameAt(entry + kTypeNameOffset).toByteArray(),
                 nameAt(entry + kValueNameOffset).toByteArray(),
                 {}};
    const EntryLock lock(entryAt(index));
    result.data = QByteArray(reinterpret_cast<const char*>(entry + kDataOffset), kMaxDataBytes);
    return result;
}

bool DataStateBlock::takeChange(int index)
{
    return wordAt(entryAt(index) + kChangedOffset).exchange(0, std::memory_order_acq_rel) != 0;
}

} // namespace veridon
