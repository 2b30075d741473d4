/*
 * Holds ini text as a list of sections, each a name and its lines, plus, in the profile layout,
 * the lines before the first section and each header as read. Loading parses the text once
 * according to the layout. Every reader and writer then looks sections and keys up
 * case-insensitively, taking the first match in file order, and toText rebuilds the text from the
 * same lists. The profile layout keeps lines raw so a rewrite leaves comments and spacing as they
 * were, while the compact layout stores normalised key=value lines.
 */
#include "store/TExtIniFile.h"

#include "platform/HostFiles.h"
#include "store/TextCodec.h"

#include <algorithm>

namespace veridon {
namespace {

// Language files and the settings are a few hundred KiB at most.
constexpr qint64 kMaxIniFileSize = qint64(64) << 20;

// Section names and keys are matched with this everywhere, so "Path" and "PATH" name the same
// entry.
bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isSectionLine(QStringView trimmed)
{
    // "[]" also counts, giving a section with an empty name.
    return trimmed.size() >= 2 && trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

// The key of an entry line; null for blank lines, comments and lines without "=".
QStringView entryKey(QStringView line)
{
    // The key is cut from the trimmed line at its first "=", so "  Path = C:\a=b" has the key
    // "Path".
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return {};
    const qsizetype eq = trimmed.indexOf(u'=');
    return eq < 0 ? QStringView() : trimmed.left(eq).trimmed();
}

bool isQuoted(QStringView text)
{
    // Both ends must carry the same quote character: 'x' and "x" are quoted, 'x" is not.
    return text.size() >= 2 && text.front() == text.back() &&
           (text.front() == u'"' || text.front() == u'\'');
}

// A value as a profile line holds it, so that reading gives it back.
QString profileValue(const QString& value)
{
    // " a" is written as "\" a\"" and "'x'" as "\"'x'\""; readString trims and strips one pair of
    // quotes, giving back " a" and "'x'".
    QString text = value;
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    if (text != text.trimmed() || isQuoted(text))
        text = u'"' + text + u'"';
    return text;
}

} // namespace

void TExtIniFile::loadFromText(const QString& text)
{
    // Loading replaces any earlier content; the layout stays as constructed.
    clear();
    Section* current = nullptr;
    for (const QString& raw : splitLines(text)) {
        const QString line = raw.trimmed();
        if (m_layout == IniLayout::Profile) {
            if (isSectionLine(line)) {
                m_sections.push_back(Section{line.mid(1, line.size() - 2).trimmed(), raw, {}});
                // `current` is always taken right after a push_back, since a later push_back may
                // move the sections; non-header lines go, raw and untrimmed, to it or before any
                // header to m_leading.
                current = &m_sections.back();
            } else {
                (current ? current->lines : m_leading).append(raw);
            }
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (isSectionLine(line)) {
            // A repeated header returns the earlier section, so its lines are merged into it.
            current = &findOrAdd(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        // Entry lines before the first header have no section and are dropped.
        if (!current)
            continue;
        // Only the first "=" splits, so a value may itself hold "=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            current->lines.append(line);
        else
            current->lines.append(line.left(eq).trimmed() + QLatin1Char('=') +
                                  line.mid(eq + 1).trimmed());
    }
}

void TExtIniFile::loadFromBytes(const QByteArray& bytes)
{
    loadFromText(decodeText(bytes));
}

bool TExtIniFile::loadFromFile(const QString& hostPath)
{
    // Cleared first, so the object is empty when a missing file makes this return false.
    clear();
    try {
        loadFromBytes(readHostFile(hostPath, kMaxIniFileSize));
    } catch (const HostFileError& e) {
        // Only a missing file is answered with false; every other read error goes to the caller.
        if (e.cause() == HostFileError::Cause::Missing)
            return false;
        throw;
    }
    return true;
}

QString TExtIniFile::toText() const
{
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    if (m_layout == IniLayout::Profile) {
        for (const QString& line : m_leading)
            text += line + crlf;
        for (const Section& section : m_sections) {
            // The header is written as it was read, so spacing inside the brackets survives a
            // rewrite.
            text += section.header + crlf;
            for (const QString& line : section.lines)
                text += line + crlf;
        }
        return text;
    }
    for (const Section& section : m_sections) {
        text += QLatin1Char('[') + section.name + QLatin1Char(']') + crlf;
        for (const QString& line : section.lines)
            text += line + crlf;
        // Each compact section ends with a blank line, which the next load drops again.
        text += crlf;
    }
    return text;
}

QByteArray TExtIniFile::toBytes() const
{
    return encodeText(toText());
}

QStringList TExtIniFile::sections() const
{
    QStringList names;
    // Repeated sections of the profile layout give one name, spelled as first seen.
    for (const Section& section : m_sections)
        if (!names.contains(section.name, Qt::CaseInsensitive))
            names.append(section.name);
    return names;
}

bool TExtIniFile::sectionExists(const QString& section) const
{
    return find(section) != nullptr;
}

QStringList TExtIniFile::readSection(const QString& section) const
{
    QStringList keys;
    // Every section of that name contributes in file order, so a key repeated across them is
    // listed twice.
    for (const Section& s : m_sections)
        if (sameName(s.name, section))
            for (const QString& line : s.lines)
                if (const QStringView key = entryKey(line); !key.isNull())
                    keys.append(key.toString());
    return keys;
}

QStringList TExtIniFile::readSectionValues(const QString& section) const
{
    QStringList values;
    for (const Section& s : m_sections)
        if (sameName(s.name, section))
            for (const QString& line : s.lines) {
                const QString trimmed = line.trimmed();
                // Whole "key=value" lines and lines without "=" are returned, comments and blank
                // lines not.
                if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char(';')))
                    values.append(trimmed);
            }
    return values;
}

QString TExtIniFile::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const
{
    const Place place = locate(section, key);
    if (place.line < 0)
        return defaultValue;
    // locate only matches lines whose key came before a "=", so the indexOf below always finds
    // one.
    const QString& line = m_sections[size_t(place.section)].lines[place.line];
    const QStringView value = QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1);
    // Compact values were trimmed at load and are returned exactly as stored.
    if (m_layout == IniLayout::Compact)
        return value.toString();
    const QStringView trimmed = value.trimmed();
    return (isQuoted(trimmed) ? trimmed.mid(1, trimmed.size() - 2) : trimmed).toString();
}

void TExtIniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const Place place = locate(section, key);
    if (m_layout == IniLayout::Compact) {
        // The whole line is replaced with the key as passed; the value is stored unquoted and
        // untrimmed.
        const QString line = key + QLatin1Char('=') + value;
        if (place.line < 0)
            findOrAdd(section).lines.append(line);
        else
            m_sections[size_t(place.section)].lines[place.line] = line;
        return;
    }

    const QString text = profileValue(value);
    if (place.line >= 0) {
        QString& line = m_sections[size_t(place.section)].lines[place.line];
        // Keeps the key's own text and spacing before "=": "Name = old" with value "new" becomes
        // "Name =new".
        line = line.left(line.indexOf(QLatin1Char('='))) + QLatin1Char('=') + text;
        return;
    }
    Section* s = find(section);
    if (!s) {
        addProfileSection(section, key + QLatin1Char('=') + text);
        return;
    }
    // After the section's last line, before the blank lines that part it from the next.
    qsizetype at = s->lines.size();
    // Lines ["a=1", "", ""] give at = 1, so the new key lands right after "a=1".
    while (at > 0 && s->lines[at - 1].trimmed().isEmpty())
        --at;
    s->lines.insert(at, key + QLatin1Char('=') + text);
}

void TExtIniFile::eraseSection(const QString& section)
{
    // Removes every section of that name, in the profile layout with all its lines and comments.
    std::erase_if(m_sections, [&](const Section& s) { return sameName(s.name, section); });
}

void TExtIniFile::deleteKey(const QString& section, const QString& key)
{
    const Place place = locate(section, key);
    // Only the first matching entry is removed; a repeated key remains.
    if (place.line >= 0)
        m_sections[size_t(place.section)].lines.removeAt(place.line);
}

void TExtIniFile::clear()
{
    m_leading.clear();
    m_sections.clear();
}

TExtIniFile::Section* TExtIniFile::find(const QString& name)
{
    const auto it = std::find_if(m_sections.begin(), m_sections.end(),
                                 [&](const Section& s) { return sameName(s.name, name); });
    return it == m_sections.end() ? nullptr : &*it;
}

const TExtIniFile::Section* TExtIniFile::find(const QString& name) const
{
    // The non-const find changes nothing; the cast only lets both overloads share its code.
    return const_cast<TExtIniFile*>(this)->find(name);
}

TExtIniFile::Section& TExtIniFile::findOrAdd(const QString& name)
{
    if (Section* s = find(name))
        return *s;
    // The header stays empty; only the compact layout reaches this, and its toText builds headers
    // from the name.
    m_sections.push_back(Section{name, {}, {}});
    return m_sections.back();
}

TExtIniFile::Place TExtIniFile::locate(const QString& section, const QString& key) const
{
    for (size_t s = 0; s < m_sections.size(); ++s) {
        if (!sameName(m_sections[s].name, section))
            continue;
        const QStringList& lines = m_sections[s].lines;
        // Sections of the name are scanned in file order and the first key match wins; the default
        // Place (-1, -1) means absent.
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (sameName(entryKey(lines[i]), key))
                return Place{qsizetype(s), i};
    }
    return {};
}

void TExtIniFile::addProfileSection(const QString& name, const QString& firstLine)
{
    // A blank line parts the new section from the text before it.
    const QString* last = nullptr;
    // The line the new section would follow: the last section's last line, its header when it has
    // no lines, or else the last leading line.
    if (!m_sections.empty())
        last = m_sections.back().lines.isEmpty() ? &m_sections.back().header
                                                 : &m_sections.back().lines.back();
    else if (!m_leading.isEmpty())
        last = &m_leading.back();
    // The separating blank goes into that same list, so toText puts it between the old text and
    // the new header.
    if (last && !last->trimmed().isEmpty())
        (m_sections.empty() ? m_leading : m_sections.back().lines).append(QString());
    m_sections.push_back(Section{name, QLatin1Char('[') + name + QLatin1Char(']'), {firstLine}});
}

} // namespace veridon
