/*
 * Trims signature fields and cuts lines at their first separator.
 */
#include "engine/signatures/SignatureFields.h"

namespace veridon {

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Code units up to U+0020 are blanks: " \ta b\r" gives "a b".
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

FieldSplit splitAtFirst(const QString& text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {QString(), text, false};
    // The separator goes to neither part: "a,b,c" gives "a" and "b,c".
    return {text.left(at), text.mid(at + 1), true};
}

} // namespace veridon
