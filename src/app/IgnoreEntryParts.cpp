/*
 * Splits an ignore entry in one pass, copying quoted runs whole and closing a part at ";" or a
 * line break.
 */
#include "app/IgnoreEntryParts.h"

namespace veridon {

QStringList splitIgnoreEntry(const QString& entry)
{
    QStringList parts;
    QString part;
    const auto flush = [&] {
        if (!part.isEmpty())
            parts.append(part);
        part.clear();
    };
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype close = entry.indexOf(c, i + 1);
            // For 'a;b' the close is at 4 and all five characters join the part; an unmatched
            // quote gives -1 and is treated as a plain character.
            if (close > i) {
                part += entry.mid(i, close - i + 1);
                i = close;
                continue;
            }
        }
        if (c == u';' || c == u'\r' || c == u'\n')
            flush();
        else
            part += c;
    }
    flush();
    return parts;
}

} // namespace veridon
