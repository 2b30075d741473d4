/*
 * Holds registry values in a map for tests and ignores the root argument, so every root shares one
 * key space. Keys are lower-cased on every access and value names are compared without case.
 * setValue replaces or appends, and refuseWrites turns it into a RegistryError.
 */
#pragma once

#include "platform/Registry.h"

#include <QList>
#include <QString>
#include <map>

namespace veridon::test {

// Registry values in memory, keyed without letter case: enough for the
// delete-at-restart list. A switch makes writes fail the way a prefix in use
// refuses them.
class MemoryValueStore : public Registry
{
public:
    bool refuseWrites = false;

    bool keyExists(RegRoot, const QString& key) const override
    {
        // count gives 0 or 1; a key made by createKey exists even with no values.
        return m_values.count(key.toLower());
    }
    QStringList subkeys(RegRoot, const QString&) const override { return {}; }
    QList<RegValue> values(RegRoot, const QString& key) const override
    {
        const auto it = m_values.find(key.toLower());
        return it == m_values.end() ? QList<RegValue>() : it->second;
    }
    std::optional<RegValue> value(RegRoot root, const QString& key,
                                  const QString& name) const override
    {
        for (const RegValue& v : values(root, key))
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return std::nullopt;
    }
    // operator[] adds an empty list and leaves an existing one untouched; refuseWrites does not
    // affect it.
    void createKey(RegRoot, const QString& key) override { m_values[key.toLower()]; }
    void setValue(RegRoot, const QString& key, const RegValue& value) override
    {
        // Throws before any change, so a refused write leaves the store as it was.
        if (refuseWrites)
            throw RegistryError("Wine is running in this prefix");
        QList<RegValue>& list = m_values[key.toLower()];
        // The first value whose name matches in any case is overwritten in place and keeps its
        // position; otherwise the value is added at the end.
        for (RegValue& v : list)
            if (v.name.compare(value.name, Qt::CaseInsensitive) == 0) {
                v = value;
                return;
            }
        list.append(value);
    }
    // Both deletions change nothing and report that nothing was removed.
    bool deleteValue(RegRoot, const QString&, const QString&) override { return false; }
    bool deleteKeyTree(RegRoot, const QString&) override { return false; }

private:
    std::map<QString, QList<RegValue>> m_values;
};

} // namespace veridon::test
