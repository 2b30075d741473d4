/*
 * A page of four check boxes that mirror four TSetting flags: load copies each flag into its box,
 * and store copies each box back, field for field. No other setting is read or written. The two
 * file-manager entries sit under a heading of their own in the layout.
 */
#include "ui/SettingOptionsPage.h"

#include "app/TSetting.h"
#include "ui/OptionsControls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>

namespace veridon::ui {

// The doubled ampersand in the last caption makes Qt show one literal "&" instead of taking it as
// a mnemonic.
SettingOptionsPage::SettingOptionsPage(QWidget* parent)
    : OptionsPage(parent),
      m_minimizeToTray(optionCheckBox("CheckBox_Setting_MinimizeToTray",
                                      QStringLiteral("Minimize to system tray when program is "
                                                     "closed"),
                                      this)),
      m_autoRun(optionCheckBox("CheckBox_Setting_AutoRun",
                               QStringLiteral("Execute at Windows Startup"), this)),
      m_contextScan(optionCheckBox("CheckBox_Setting_Context_ORVEL",
                                   QStringLiteral("Scan by Teliq Veridon"), this)),
      m_contextPowerDelete(optionCheckBox("CheckBox_Setting_Context_PowerDelete",
                                          QStringLiteral("Unlock && Delete"), this))
{
    setObjectName(QStringLiteral("PageTab_Setting"));
    auto* context = optionLabel("Label_Setting_Context_Caption",
                                QStringLiteral("File manager menu entries:"), this);
    // A dynamic property that a style sheet rule can select on.
    context->setProperty("heading", true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_minimizeToTray);
    layout->addWidget(m_autoRun);
    layout->addSpacing(12);
    layout->addWidget(context);
    layout->addWidget(m_contextScan);
    layout->addWidget(m_contextPowerDelete);
    layout->addStretch();
}

// Only reads the settings, although the reference is not const.
void SettingOptionsPage::load(TSetting& settings)
{
    m_minimizeToTray->setChecked(settings.MinimizeToTray);
    m_autoRun->setChecked(settings.AutoRun);
    m_contextScan->setChecked(settings.ContextORVEL);
    m_contextPowerDelete->setChecked(settings.ContextPowerDelete);
}

// Writes these four fields and nothing else.
void SettingOptionsPage::store(TSetting& settings) const
{
    settings.MinimizeToTray = m_minimizeToTray->isChecked();
    settings.AutoRun = m_autoRun->isChecked();
    settings.ContextORVEL = m_contextScan->isChecked();
    settings.ContextPowerDelete = m_contextPowerDelete->isChecked();
}

} // namespace veridon::ui
