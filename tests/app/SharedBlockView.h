#pragma once

#include "platform/SharedMemory.h"

#include <QByteArray>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace veridon::test {

// A second view of a test's block that reads and writes the bytes by their
// offsets, as another program built on the same layout would.
class SharedBlockView
{
public:
    static constexpr std::size_t kSize = 154804;

    explicit SharedBlockView(const QString& name)
    {
        SharedMemoryOpening opening = openSharedMemory(name, kSize);
        EXPECT_TRUE(opening.memory) << name.toStdString();
        m_memory = std::move(opening.memory);
    }

    unsigned char* bytes() { return m_memory->data(); }
    static std::size_t entry(int index) { return 4 + 1548 * std::size_t(index); }

    quint32 u32(std::size_t offset) { return qFromLittleEndian<quint32>(bytes() + offset); }
    qint32 i32(std::size_t offset) { return qFromLittleEndian<qint32>(bytes() + offset); }
    void setU32(std::size_t offset, quint32 value) { qToLittleEndian(value, bytes() + offset); }
    // A length byte and single-byte text.
    QByteArray name(std::size_t offset)
    {
        return QByteArray(reinterpret_cast<const char*>(bytes() + offset + 1), bytes()[offset]);
    }
    QByteArray data(int index)
    {
        return QByteArray(reinterpret_cast<const char*>(bytes() + entry(index) + 524),
                          i32(entry(index) + 520));
    }

    // An entry written by hand: names, length and data, changed flag set.
    void putEntry(int index, const QByteArray& type, const QByteArray& name, qint32 length,
                  const QByteArray& data)
    {
        unsigned char* at = bytes() + entry(index);
        at[8] = uchar(type.size());
        std::memcpy(at + 9, type.constData(), std::size_t(type.size()));
        at[264] = uchar(name.size());
        std::memcpy(at + 265, name.constData(), std::size_t(name.size()));
        qToLittleEndian(length, at + 520);
        std::memcpy(at + 524, data.constData(), std::size_t(data.size()));
        setU32(entry(index) + 4, 1);
    }

    std::atomic_ref<quint32> lockWord(int index)
    {
        return std::atomic_ref<quint32>(*reinterpret_cast<quint32*>(bytes() + entry(index)));
    }

private:
    std::unique_ptr<SharedMemory> m_memory;
};

} // namespace veridon::test
