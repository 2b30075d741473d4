/*
 * Looks up texts through the optional language, with the English default as fallback, and fills in
 * %d counts.
 */
#include "ui/UiTexts.h"

#include "tools/TLanguage.h"

namespace veridon::ui {

QString UiTexts::text(const char* key, const QString& defaultText) const
{
    return m_language ? m_language->GetText(QLatin1String(key), defaultText) : defaultText;
}

QString UiTexts::count(const char* key, const QString& defaultText, qint64 number) const
{
    QString result = text(key, defaultText);
    // Every %d is replaced, so "%d of %d" with 5 becomes "5 of 5".
    return result.replace(QStringLiteral("%d"), QString::number(number));
}

} // namespace veridon::ui
