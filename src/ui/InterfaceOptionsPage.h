#pragma once

#include "ui/OptionsPage.h"

class QComboBox;
class QSlider;

namespace veridon {
class TLanguage;
}

namespace veridon::ui {

// Page 6: the main window's transparency (0 opaque ... 20) and the language,
// chosen by its display name among the installed languages.
class InterfaceOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    InterfaceOptionsPage(const TLanguage& language, QWidget* parent = nullptr);

    void load(TSetting& settings) override;
    void store(TSetting& settings) const override;

private:
    const TLanguage& m_language;
    QSlider* m_transparency;
    QComboBox* m_languages;
};

} // namespace veridon::ui
