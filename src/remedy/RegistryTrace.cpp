/*
 * Checks one Extra.db registry trace of the form ROOT\path[|ValueName[=Data]]. The key's last
 * part, the value name and the data may be wildcard patterns. Each hit is handed over under the
 * recent-active check with an object text built from the root's long name plus the path as
 * written, and that text is what removal later parses back.
 */
#include "remedy/RegistryTrace.h"

#include "engine/patterns/WildcardMatch.h"
#include "engine/session/ScanSession.h"
#include "engine/signatures/SignatureFields.h"
#include "platform/Environment.h"
#include "remedy/RegistryPattern.h"
#include "remedy/RegistrySignaturePath.h"

namespace veridon {
namespace {

std::optional<RegRoot> traceRoot(const QString& abbreviation)
{
    // All three accepted abbreviations have four letters, so any other length fails before the
    // upper-case copy. Case is ignored, so "hkcu" gives CurrentUser.
    if (abbreviation.size() != 4)
        return std::nullopt;
    const QString upper = abbreviation.toUpper();
    if (upper == QLatin1String("HKLM"))
        return RegRoot::LocalMachine;
    if (upper == QLatin1String("HKCU"))
        return RegRoot::CurrentUser;
    if (upper == QLatin1String("HKCR"))
        return RegRoot::ClassesRoot;
    return std::nullopt;
}

QString abbreviationOf(const QString& entry)
{
    const qsizetype slash = entry.indexOf(QLatin1Char('\\'));
    // Without a backslash the empty abbreviation fails traceRoot. A file entry such as C:\x yields
    // "C:", which fails too.
    return slash < 0 ? QString() : entry.left(slash);
}

void checkKey(ScanSession& session, int index, const QString& threatName, RegRoot root,
              const RegistrySignaturePath& key)
{
    const Registry& registry = session.environment().registry();
    const QString keyPath = key.keyPath();
    const qsizetype lastSlash = keyPath.lastIndexOf(QLatin1Char('\\'));
    const QString name = keyPath.mid(lastSlash + 1);
    // A plain last name is tested directly. A wildcard last name is matched against every subkey
    // of its parent.
    if (!isRegistryPattern(name)) {
        if (registry.keyExists(root, keyPath))
            session.handOver(Check::kRecentActive, index, threatName, ObjectType::kRegistryKey,
                             rootLongName(root) + key.path);
        return;
    }
    const QString parentKey = lastSlash < 0 ? QString() : keyPath.left(lastSlash);
    // This is the parent as written in the trace, keeping its trailing backslash. For example,
    // \Software\Ab* gives \Software\, and each matching subkey is appended to it.
    const QString parentText = key.path.left(key.path.size() - name.size());
    for (const QString& subkey : registry.subkeys(root, parentKey))
        if (WildcardMatch(name, subkey))
            session.handOver(Check::kRecentActive, index, threatName, ObjectType::kRegistryKey,
                             rootLongName(root) + parentText + subkey);
}

} // namespace

bool isRegistryTrace(const QString& entry)
{
    return traceRoot(abbreviationOf(entry)).has_value();
}

void checkRegistryTrace(ScanSession& session, int signatureIndex, const QString& threatName,
                        const QString& entry)
{
    const std::optional<RegRoot> root = traceRoot(abbreviationOf(entry));
    if (!root)
        return;
    // The key is what stands before the first '|', or the whole entry when there is none.
    const FieldSplit bar = splitAtFirst(entry, QLatin1Char('|'));
    const RegistrySignaturePath key = RegistrySignaturePath::parse(bar.found ? bar.head : entry);
    // A trace must name a key below the root: an empty or broken path would
    // otherwise report (and removal delete) the hive itself.
    if (key.keyPath().isEmpty())
        return;
    session.showObject(entry);
    if (!bar.found) {
        checkKey(session, signatureIndex, threatName, *root, key);
        return;
    }

    const Registry& registry = session.environment().registry();
    const QString keyPath = key.keyPath();
    // After the '|' comes either a bare value name, or name=data, in which case the data must
    // match as well.
    const FieldSplit equals = splitAtFirst(bar.tail, QLatin1Char('='));
    const QString valueName = equals.found ? equals.head : bar.tail;
    const bool namePattern = isRegistryPattern(valueName);
    const auto report = [&](const QString& name) {
        session.handOver(Check::kRecentActive, signatureIndex, threatName,
                         ObjectType::kRegistryValue,
                         rootLongName(*root) + key.path + QStringLiteral(" Value=") + name);
    };

    if (!equals.found) {
        if (!namePattern) {
            if (registry.value(*root, keyPath, valueName))
                report(valueName);
            return;
        }
        for (const RegValue& value : registry.values(*root, keyPath))
            if (WildcardMatch(valueName, value.name))
                report(value.name);
        return;
    }

    const QString data = trimBlanks(equals.tail);
    const auto dataMatches = [&](const RegValue& value) {
        // Only string values can match. Both sides are trimmed, and the expected data may itself
        // be a wildcard pattern.
        return value.isString() && matchesRegistryItem(data, trimBlanks(value.toText()));
    };
    if (!namePattern) {
        if (const std::optional<RegValue> value = registry.value(*root, keyPath, valueName);
            value && dataMatches(*value))
            report(valueName);
        return;
    }
    for (const RegValue& value : registry.values(*root, keyPath))
        if (WildcardMatch(valueName, value.name) && dataMatches(value))
            report(value.name);
}

} // namespace veridon
