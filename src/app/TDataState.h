#pragma once

#include "app/DataStateBlock.h"
#include "app/StateValue.h"
#include "app/TDataThread.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace veridon {

class SharedMemory;

// The program's connection to the block of named values that it shares with
// the tray program, the updater and the context-menu extension. Entries are
// named by a type ("string", "integer", "boolean") and a value name, both in
// the system code page and cut to 255 characters.
//
// Without a block (it could not be created nor opened) every write does
// nothing and every read returns its default.
class TDataState
{
public:
    using Callback = TDataThread::Callback;
    using Dispatcher = TDataThread::Dispatcher;

    struct Entry
    {
        QString typeName;
        QString valueName;
        std::optional<StateValue> value; // nothing for a type this program does not know
    };

    // The block of the calling user, shared by all of that user's programs;
    // $VERIDON_STATE_OBJECT names another one (a test's own, for example).
    static QString defaultObjectName();

    // Create: opens the block, creating it when missing. Watch callbacks run
    // through `dispatcher` (empty: on the watcher's thread).
    explicit TDataState(const QString& objectName = defaultObjectName(),
                        Dispatcher dispatcher = {});
    // Destroy: stops the watcher, unmaps the block.
    ~TDataState();
    TDataState(const TDataState&) = delete;
    TDataState& operator=(const TDataState&) = delete;

    bool isOpen() const { return m_block.has_value(); }
    // The reports of the opening, to be shown to the user: "create fail!status:="
    // and "Open fail!status:=", each followed by the error number.
    const QStringList& failures() const { return m_failures; }

    // Stores the value under its type's entry; false when there is no block or
    // the name is new and the block is full.
    bool write(const QString& name, const StateValue& value);
    // The value of the entry (type, name); nothing when it does not exist.
    std::optional<StateValue> read(StateType type, const QString& name) const;
    // Every entry in block order.
    std::vector<Entry> entries() const;

    void SetString(const QString& name, const QString& text);
    QString GetString(const QString& name, const QString& defaultText) const;
    qint32 GetInteger(const QString& name, qint32 defaultValue) const;
    void SetBool(const QString& name, bool value);
    bool GetBool(const QString& name, bool defaultValue) const;

    // Calls `callback` with the new value after each later write of the entry
    // (type, name) by any program. The first watch starts the watcher. False
    // without a block or when 99 values are watched already.
    bool Watch(StateType type, const QString& name, Callback callback);

private:
    std::unique_ptr<SharedMemory> m_memory;
    std::optional<DataStateBlock> m_block;
    QStringList m_failures;
    Dispatcher m_dispatcher;
    std::unique_ptr<TDataThread> m_watcher; // last: stopped before the block goes
};

} // namespace veridon
