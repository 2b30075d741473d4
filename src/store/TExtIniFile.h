#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace veridon {

// How an ini text is kept between reading it and writing it back. Both layouts
// compare section names and keys without regard to case, and the first of
// equal keys wins.
enum class IniLayout
{
    // The in-memory reader of language files and the quarantine index. Lines
    // are trimmed; empty lines and ";" comments are dropped; lines before the
    // first section are dropped; a repeated section is merged into the first;
    // "key = value" is stored as "key=value" with both sides trimmed; a line
    // without "=" is kept as it is. Written back with a blank line after each
    // section.
    Compact,
    // Windows profile files (config.ini), read and written as the profile
    // functions do. Every line is kept as it was: comments, blank lines, lines
    // before the first section, repeated sections. A key is found in the
    // sections of its name in file order; its value is trimmed and loses one
    // pair of enclosing quotes. A write replaces the value in place; a new key
    // goes after the last line of the first section of its name, a new section
    // at the end of the text.
    Profile,
};

// In-memory ini text: the reader of language files, the reader and writer of
// the quarantine index and of config.ini.
class TExtIniFile
{
public:
    explicit TExtIniFile(IniLayout layout = IniLayout::Compact) : m_layout(layout) {}

    void loadFromText(const QString& text);
    void loadFromBytes(const QByteArray& bytes); // byte-order mark or Windows-1252
    // False, with an empty content, when the file does not exist. Throws
    // HostFileError, naming the file, when it is no regular file, is larger than
    // any real ini file or cannot be read.
    bool loadFromFile(const QString& hostPath);

    QString toText() const;     // CR LF line ends
    QByteArray toBytes() const; // encoded so that loadFromBytes reads it back unchanged

    QStringList sections() const; // each name once, as first written
    bool sectionExists(const QString& section) const;
    QStringList readSection(const QString& section) const;       // keys, in order
    QStringList readSectionValues(const QString& section) const; // the entry lines, in order
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;

    // Profile layout: a value that would not read back as written (blanks or
    // quotes at its ends) is written in double quotes, and line breaks inside
    // it become blanks, since one line holds one entry.
    void writeString(const QString& section, const QString& key, const QString& value);
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    void clear();

private:
    struct Section
    {
        QString name;
        QString header; // the "[name]" line as read (profile layout)
        QStringList lines;
    };
    // Where an entry is: indexes into m_sections and its lines; -1 when absent.
    struct Place
    {
        qsizetype section = -1;
        qsizetype line = -1;
    };

    Section* find(const QString& name);
    const Section* find(const QString& name) const;
    Section& findOrAdd(const QString& name);
    Place locate(const QString& section, const QString& key) const;
    void addProfileSection(const QString& name, const QString& firstLine);

    IniLayout m_layout;
    QStringList m_leading; // lines before the first section (profile layout)
    std::vector<Section> m_sections;
};

} // namespace veridon
