/*
 * Provides small text helpers: cutting text at a character or to a length, finding the n-th
 * occurrence from the end, and filling "%s"/"%d" placeholders in message texts.
 */
#include "tools/StringHelpers.h"

namespace veridon {

QString TextBefore(const QString& text, qsizetype length, QChar character)
{
    // A negative length is clamped to 0, giving an empty text.
    if (character.isNull())
        return text.left(qMax<qsizetype>(length, 0));
    const qsizetype at = text.indexOf(character);
    return at < 0 ? QString() : text.left(at);
}

QString TextAfterLast(const QString& text, qsizetype length, QChar character)
{
    if (character.isNull())
        return text.right(qMax<qsizetype>(length, 0));
    // When the character does not occur, lastIndexOf gives −1 and mid(0) returns the whole text;
    // "a\b\c" with '\' gives "c".
    return text.mid(text.lastIndexOf(character) + 1);
}

qsizetype NthFromEnd(const QString& text, QChar character, int n)
{
    if (n <= 0)
        return 0;
    // For "a/b/c", '/' and n = 1, the scan stops at index 3 and returns 4; with n = 2 it returns
    // 2.
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] == character && --n == 0)
            return i + 1;
    return 0;
}

QString FormatText(const QString& format, const QStringList& arguments)
{
    QString text;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // At the last character there is no kind, so a trailing "%" is copied as it is.
        const QChar kind = i + 1 < format.size() ? format[i + 1] : QChar();
        if (c == u'%' && kind == u'%') {
            text += u'%';
            ++i;
        } else if (c == u'%' && (kind == u's' || kind == u'd') && next < arguments.size()) {
            text += arguments[next++];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace veridon
