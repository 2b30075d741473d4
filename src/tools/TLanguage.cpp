/*
 * Offers the language files (*.lng) found in one folder. The constructor lists them by name and
 * loads each in turn to read its DisplayName, so afterwards the last file that loaded is the
 * current language. A successful load replaces the ini file and rebuilds the message table from
 * the section named by the prefix plus "_M". GetText answers from that table by case-insensitive
 * key, and ReadString reads any other value of the current file.
 */
#include "tools/TLanguage.h"

#include "platform/HostFileError.h"

#include <QDir>

namespace veridon {

TLanguage::TLanguage(const QString& prefix, const QString& languageDir)
    : m_prefix(prefix), m_dir(QDir::cleanPath(languageDir))
{
    // Name order keeps the list (and the language left current) the same on
    // every file system.
    const QStringList files = QDir(m_dir).entryList(
        {QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files) {
        // Drops the four characters of ".lng".
        const QString identifier = name.left(name.size() - 4);
        // Appended before loading because LoadLanguage accepts only identifiers already in the
        // list.
        m_identifiers.append(identifier);
        LoadLanguage(identifier);
        // After a successful load m_file is that language's file, so its DisplayName is read from
        // it, with the identifier as the fallback.
        m_displayNames.append(
            m_file.readString(QStringLiteral("Main"), QStringLiteral("DisplayName"), identifier));
    }
}

QString TLanguage::currentIdentifier() const
{
    // m_current stays −1 until some load succeeds, giving an empty identifier.
    return m_current < 0 ? QString() : m_identifiers[m_current];
}

bool TLanguage::LoadLanguage(const QString& identifier)
{
    const int index = int(m_identifiers.indexOf(identifier));
    if (index < 0)
        return false;
    TExtIniFile file;
    try {
        // Loading into a local object means a failed load leaves the current language, file and
        // messages untouched.
        if (!file.loadFromFile(fileOf(identifier)))
            return false;
    } catch (const HostFileError&) {
        return false; // not a file a language can be read from: the language stays
    }
    m_current = index;
    m_file = std::move(file);
    m_messages.clear();
    for (const QString& line : m_file.readSectionValues(m_prefix + QStringLiteral("_M"))) {
        // Lines without "=" are skipped; the value is everything after the first "=", so values
        // may themselves contain "=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The first of equal keys answers, as in the file reader.
        const QString key = line.left(eq).toLower();
        if (!m_messages.contains(key))
            m_messages.insert(key, line.mid(eq + 1));
    }
    return true;
}

QString TLanguage::GetText(const QString& key, const QString& defaultText) const
{
    const auto it = m_messages.constFind(key.toLower());
    return it == m_messages.cend() ? defaultText : *it;
}

QString TLanguage::ReadString(const QString& section, const QString& key,
                              const QString& defaultValue) const
{
    return m_file.readString(section, key, defaultValue);
}

QString TLanguage::fileOf(const QString& identifier) const
{
    // m_dir was cleaned in the constructor, so a "/" joins it to the file name.
    return m_dir + QLatin1Char('/') + identifier + QStringLiteral(".lng");
}

} // namespace veridon
