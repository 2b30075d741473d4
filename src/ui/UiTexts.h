#pragma once

#include <QString>

namespace veridon {
class TLanguage;
}

namespace veridon::ui {

// The run-time message look-up the windows share: the loaded language's text
// for a key, else the built-in English default. Without a language every
// look-up gives its default.
class UiTexts
{
public:
    void setLanguage(const TLanguage* language) { m_language = language; }
    const TLanguage* language() const { return m_language; }

    QString text(const char* key, const QString& defaultText) const;
    // The key's text with %d replaced by the number.
    QString count(const char* key, const QString& defaultText, qint64 number) const;

private:
    const TLanguage* m_language = nullptr;
};

} // namespace veridon::ui
