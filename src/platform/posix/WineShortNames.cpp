#include "platform/posix/WineShortNames.h"

#include <QFile>
#include <cstring>

namespace veridon {
namespace {

// Characters Wine keeps out of aliases, plus the separators we keep out too.
bool isInvalidInShortName(char16_t c)
{
    return c > 0x7f || std::strchr("*?<>|\"+=,;[] ~.\\:", int(c)) != nullptr || c == 0;
}

char16_t lower(char16_t c)
{
    return QChar(c).toLower().unicode();
}

QChar shortChar(char16_t c)
{
    return isInvalidInShortName(c) ? QLatin1Char('_') : QChar(c).toUpper();
}

} // namespace

QString wineShortName(QStringView longName)
{
    static const char kHashChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    const qsizetype length = longName.size();
    if (length == 0)
        return {};
    const char16_t* name = longName.utf16();

    quint16 hash = 0xbeef;
    for (qsizetype i = 0; i + 1 < length; ++i)
        hash = quint16((hash << 3) ^ (hash >> 5) ^ lower(name[i]) ^ (lower(name[i + 1]) << 8));
    hash = quint16((hash << 3) ^ (hash >> 5) ^ lower(name[length - 1]));

    // The extension starts at the last dot that is neither first nor last.
    qsizetype extension = -1;
    for (qsizetype i = 1; i + 1 < length; ++i)
        if (name[i] == u'.')
            extension = i;

    QString alias;
    const qsizetype stemEnd = extension < 0 ? length : extension;
    const qsizetype stem = std::min<qsizetype>(4, stemEnd);
    for (qsizetype i = 0; i < stem; ++i)
        alias += shortChar(name[i]);
    alias += QString(5 - stem, QLatin1Char('~'));
    alias += QLatin1Char(kHashChars[(hash >> 10) & 0x1f]);
    alias += QLatin1Char(kHashChars[(hash >> 5) & 0x1f]);
    alias += QLatin1Char(kHashChars[hash & 0x1f]);
    if (extension >= 0) {
        alias += QLatin1Char('.');
        for (qsizetype i = extension + 1; i < length && i <= extension + 3; ++i)
            alias += shortChar(name[i]);
    }
    return alias;
}

QString windowsNameOf(const QByteArray& hostName)
{
    bool ascii = true;
    bool backslash = false;
    for (const char c : hostName) {
        backslash = backslash || c == '\\';
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    // Most names are plain ASCII, which every locale decodes alike: the
    // listing of a large tree spares the general decoder for them.
    if (ascii && !backslash)
        return QString::fromLatin1(hostName);
    const QString decoded = QFile::decodeName(hostName);
    // Bytes that do not survive decoding could never be found again by the name.
    if (backslash || (!ascii && QFile::encodeName(decoded) != hostName))
        return wineShortName(decoded);
    return decoded;
}

bool mayBeShortName(QStringView component)
{
    return component.size() <= 12 && component.contains(u'~');
}

EntryMatch matchEntry(const QByteArray& hostName, const QString& component)
{
    const QString decoded = QFile::decodeName(hostName);
    if (QString::compare(decoded, component, Qt::CaseInsensitive) == 0)
        return EntryMatch::ByName;
    if (mayBeShortName(component) &&
        QString::compare(wineShortName(decoded), component, Qt::CaseInsensitive) == 0)
        return EntryMatch::ByAlias;
    return EntryMatch::None;
}

} // namespace veridon
