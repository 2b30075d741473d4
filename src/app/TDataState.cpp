/*
 * Connects the program to a named shared-memory block seen through a DataStateBlock. Values are
 * turned into bytes with the StateValue functions, and names are turned into Windows-1252 bytes
 * capped at kMaxNameBytes. Any failure while opening is kept as text. The watcher thread is
 * created only at the first Watch. Without a block, every call returns false, nothing or its
 * default.
 */
#include "app/TDataState.h"

#include "platform/SharedMemory.h"
#include "store/TextCodec.h"

namespace veridon {
namespace {

QByteArray entryName(const QString& name)
{
    // Names are encoded first and cut afterwards, so the limit counts bytes, and two names that
    // share a prefix longer than the limit map to the same entry.
    return encodeWindows1252(name).left(DataStateBlock::kMaxNameBytes);
}

QString failureText(const SharedMemoryFailure& failure)
{
    // Any step other than Create is reported as an open failure.
    const char* text = failure.step == SharedMemoryFailure::Step::Create ? "create fail!status:="
                                                                         : "Open fail!status:=";
    return QLatin1String(text) + QString::number(failure.errorNumber);
}

template <typename T> T valueOr(const std::optional<StateValue>& value, T defaultValue)
{
    // std::get<T> matches because read decodes with the StateType that belongs to T.
    return value ? std::get<T>(*value) : defaultValue;
}

} // namespace

QString TDataState::defaultObjectName()
{
    const QString chosen = qEnvironmentVariable("VERIDON_STATE_OBJECT");
    // A non-empty VERIDON_STATE_OBJECT replaces the per-user name.
    if (!chosen.isEmpty())
        return chosen;
    return userSharedMemoryName(QStringLiteral("ORVEL_DataState"));
}

TDataState::TDataState(const QString& objectName, Dispatcher dispatcher)
    : m_dispatcher(std::move(dispatcher))
{
    SharedMemoryOpening opening = openSharedMemory(objectName, DataStateBlock::kSize);
    // Failures are kept even when a later step produced memory, so a block can be open and still
    // have failures listed.
    for (const SharedMemoryFailure& failure : opening.failures)
        m_failures.append(failureText(failure));
    // A block created new is all zeros, its count 0 already; storing the count
    // here could wipe an entry that another program made in between.
    if (opening.memory) {
        m_memory = std::move(opening.memory);
        // The block view points into m_memory, and the members are declared in an order that
        // destroys the view before the memory.
        m_block.emplace(m_memory->data());
    }
}

TDataState::~TDataState() = default;

bool TDataState::write(const QString& name, const StateValue& value)
{
    if (!m_block)
        return false;
    // The entry key is the type name plus the name, so the same name under different types makes
    // separate entries. Data longer than kMaxDataBytes is cut to fit.
    return m_block->write(stateTypeName(stateTypeOf(value)), entryName(name),
                          encodeStateValue(value, DataStateBlock::kMaxDataBytes));
}

std::optional<StateValue> TDataState::read(StateType type, const QString& name) const
{
    if (!m_block)
        return std::nullopt;
    const int index = m_block->find(stateTypeName(type), entryName(name));
    if (index < 0)
        return std::nullopt;
    return decodeStateValue(type, m_block->read(index).data);
}

std::vector<TDataState::Entry> TDataState::entries() const
{
    std::vector<Entry> result;
    if (!m_block)
        return result;
    const int count = m_block->count();
    for (int i = 0; i < count; ++i) {
        const DataStateBlock::Entry stored = m_block->read(i);
        Entry entry{decodeWindows1252(stored.typeName), decodeWindows1252(stored.valueName), {}};
        // An entry whose type name is unknown is still listed, with an empty value.
        if (const auto type = stateTypeFromName(stored.typeName))
            entry.value = decodeStateValue(*type, stored.data);
        result.push_back(std::move(entry));
    }
    return result;
}

void TDataState::SetString(const QString& name, const QString& text)
{
    write(name, text);
}

QString TDataState::GetString(const QString& name, const QString& defaultText) const
{
    return valueOr(read(StateType::String, name), defaultText);
}

qint32 TDataState::GetInteger(const QString& name, qint32 defaultValue) const
{
    return valueOr(read(StateType::Integer, name), defaultValue);
}

void TDataState::SetBool(const QString& name, bool value)
{
    write(name, value);
}

bool TDataState::GetBool(const QString& name, bool defaultValue) const
{
    return valueOr(read(StateType::Boolean, name), defaultValue);
}

bool TDataState::Watch(StateType type, const QString& name, Callback callback)
{
    if (!m_block)
        return false;
    // The watcher holds the block by reference. It is the last member, so it is destroyed first
    // and stops before the block goes.
    if (!m_watcher)
        m_watcher = std::make_unique<TDataThread>(*m_block, m_dispatcher);
    return m_watcher->add(type, entryName(name), std::move(callback));
}

} // namespace veridon
