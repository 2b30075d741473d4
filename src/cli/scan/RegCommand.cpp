/*
 * Answers "reg query KEY [VALUE]" from the environment's registry in a layout modelled on reg.exe.
 * It prints the key's full name, then either the one named value or all values followed by the
 * subkeys as full paths. A missing key or value prints reg.exe's error text on standard error and
 * returns 1.
 */
#include "cli/scan/RegCommand.h"

#include "cli/scan/EnvCommand.h"
#include "platform/Environment.h"

#include <QtEndian>
#include <cstdio>
#include <stdexcept>

namespace veridon::cli {
namespace {

// The table is indexed by type number, so 4 gives REG_DWORD; numbers past its end print as hex,
// for example 20 as 0x14.
QString typeName(quint32 type)
{
    static const char* const kNames[] = {
        "REG_NONE",
        "REG_SZ",
        "REG_EXPAND_SZ",
        "REG_BINARY",
        "REG_DWORD",
        "REG_DWORD_BIG_ENDIAN",
        "REG_LINK",
        "REG_MULTI_SZ",
        "REG_RESOURCE_LIST",
        "REG_FULL_RESOURCE_DESCRIPTOR",
        "REG_RESOURCE_REQUIREMENTS_LIST",
        "REG_QWORD",
    };
    if (type < std::size(kNames))
        return QLatin1String(kNames[type]);
    return QStringLiteral("0x%1").arg(type, 0, 16);
}

// Strings print as they are and multi-strings are joined with a literal \0. DWORD and QWORD values
// print as hex only when the data has exactly 4 or 8 bytes; everything else, such as a 3-byte
// DWORD, prints as upper-case hex bytes.
QString dataText(const RegValue& value)
{
    switch (value.type) {
    case RegType::String:
    case RegType::ExpandString:
        return value.toText();
    case RegType::MultiString:
        return value.toMultiString().join(QLatin1String("\\0"));
    case RegType::Dword:
    case RegType::DwordBigEndian:
        if (value.data.size() == 4)
            return QStringLiteral("0x%1").arg(value.toDword(), 0, 16);
        break;
    case RegType::Qword:
        if (value.data.size() == 8)
            return QStringLiteral("0x%1").arg(qFromLittleEndian<quint64>(value.data.constData()), 0,
                                              16);
        break;
    default:
        break;
    }
    return QString::fromLatin1(value.data.toHex().toUpper());
}

void printValue(const RegValue& value)
{
    // The unnamed value prints as (Default).
    const QString name = value.name.isEmpty() ? QStringLiteral("(Default)") : value.name;
    std::printf("    %s    %s    %s\n", name.toLocal8Bit().constData(),
                typeName(value.type).toLocal8Bit().constData(),
                dataText(value).toLocal8Bit().constData());
}

constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

} // namespace

int runReg(CommandContext& context)
{
    QStringList& words = context.line.words;
    // The first word must be "query", followed by a key and at most one value name.
    if (words.isEmpty() || words.first() != QLatin1String("query") || words.size() < 2 ||
        words.size() > 3)
        throw std::runtime_error("usage: reg query KEY [VALUE]");
    RegRoot root{};
    QString key;
    // The path is split into a root and a key; an empty key means the root itself, and then the
    // full name is the root's long name alone.
    if (!parseRegistryPath(words[1], root, key))
        throw std::runtime_error("unknown root key in " + words[1].toStdString() +
                                 " (use HKLM, HKCU, HKCR or HKU)");
    const std::unique_ptr<Environment> environment = openInspectedEnvironment(context.line);
    const Registry& registry = environment->registry();
    const QString fullName =
        key.isEmpty() ? rootLongName(root) : rootLongName(root) + QLatin1Char('\\') + key;

    if (!registry.keyExists(root, key)) {
        std::fputs(kNotFound, stderr);
        return 1; // as reg.exe does
    }
    if (words.size() == 3) {
        // /ve selects the unnamed default value, looked up with an empty name.
        const QString name = words[2] == QLatin1String("/ve") ? QString() : words[2];
        const std::optional<RegValue> value = registry.value(root, key, name);
        if (!value) {
            std::fputs(kNotFound, stderr);
            return 1; // as reg.exe does
        }
        std::printf("\n%s\n", fullName.toLocal8Bit().constData());
        printValue(*value);
        std::printf("\n");
        return kExitClean;
    }
    std::printf("\n%s\n", fullName.toLocal8Bit().constData());
    // Values come first, then a blank line, then each subkey as a full path under the key.
    for (const RegValue& value : registry.values(root, key))
        printValue(value);
    std::printf("\n");
    for (const QString& subkey : registry.subkeys(root, key))
        std::printf("%s\\%s\n", fullName.toLocal8Bit().constData(),
                    subkey.toLocal8Bit().constData());
    return kExitClean;
}

} // namespace veridon::cli
