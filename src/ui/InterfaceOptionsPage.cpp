/*
 * Builds the interface options page with a transparency slider and a language combo, and copies
 * their values to and from TSetting. The combo lists TLanguage's display names, and identifiers
 * are matched to those names by position. The two lists must therefore stay in the same order.
 */
#include "ui/InterfaceOptionsPage.h"

#include "app/TSetting.h"
#include "tools/TLanguage.h"
#include "ui/OptionsControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace veridon::ui {

InterfaceOptionsPage::InterfaceOptionsPage(const TLanguage& language, QWidget* parent)
    : OptionsPage(parent), m_language(language), m_transparency(new QSlider(Qt::Horizontal, this)),
      m_languages(optionComboBox("ComboBox_Interface_Language", {}, this))
{
    setObjectName(QStringLiteral("PageTab_UserInterface"));
    m_transparency->setObjectName(QStringLiteral("TrackBar_Setting_Transparency"));
    // Values run from 0 to 20, with ticks and page steps every 5.
    m_transparency->setRange(0, 20);
    m_transparency->setPageStep(5);
    m_transparency->setTickPosition(QSlider::TicksBelow);
    m_transparency->setTickInterval(5);
    // Moving the slider marks the page as changed.
    connect(m_transparency, &QSlider::valueChanged, this, &OptionsPage::changed);

    auto* grid = new QGridLayout(this);
    grid->addWidget(
        optionLabel("Label_Interface_Language_Caption", QStringLiteral("Language:"), this), 0, 0);
    grid->addWidget(m_languages, 0, 1);
    grid->addWidget(
        optionLabel("Label_Setting_Transparency_Caption", QStringLiteral("Transparency:"), this), 1,
        0);
    grid->addWidget(m_transparency, 1, 1);
    grid->addWidget(
        optionLabel("Label_Setting_Transparency_Opaque", QStringLiteral("Opaque"), this), 2, 1,
        Qt::AlignLeft);
    grid->addWidget(
        optionLabel("Label_Setting_Transparency_Clear", QStringLiteral("Transparent"), this), 2, 1,
        Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
}

void InterfaceOptionsPage::load(TSetting& settings)
{
    m_transparency->setValue(settings.Transparency);
    {
        // Signals are blocked while the items are replaced, so clearing and refilling emit
        // nothing.
        const QSignalBlocker quiet(m_languages);
        m_languages->clear();
        m_languages->addItems(m_language.displayNames());
    }
    const int index = int(m_language.identifiers().indexOf(settings.Language));
    // A language that is not installed falls back to the first item; with no items the index stays
    // -1.
    setComboIndex(m_languages, index < 0 && m_languages->count() > 0 ? 0 : index);
}

void InterfaceOptionsPage::store(TSetting& settings) const
{
    settings.Transparency = m_transparency->value();
    // The lookup goes by displayed text; with no match, such as an empty combo, "English" is
    // stored.
    const qsizetype index = m_language.displayNames().indexOf(m_languages->currentText());
    settings.Language = index < 0 ? QStringLiteral("English") : m_language.identifiers()[index];
}

} // namespace veridon::ui
