/*
 * A settings page that maps five TSetting fields onto two radio buttons, a check box and two combo
 * boxes. load copies the settings into the controls and, along the way, repairs an out-of-range
 * priority or an unknown maximum size in the settings object itself. store copies the controls
 * back. Item i of the size box stands for kMaxFileSizes[i] megabytes, so the box's items and the
 * table must stay in the same order.
 */
#include "ui/ScanSettingOptionsPage.h"

#include "app/TSetting.h"
#include "ui/OptionsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <iterator>

namespace veridon::ui {

ScanSettingOptionsPage::ScanSettingOptionsPage(QWidget* parent)
    : OptionsPage(parent), m_scanAll(optionRadioButton("RadioButton_ScanSetting_ScanAll",
                                                       QStringLiteral("Scan all files"), this)),
      m_smartExtensions(optionRadioButton("RadioButton_ScanSetting_SmartExt",
                                          QStringLiteral("Use smart extension"), this)),
      m_quarantine(optionCheckBox("CheckBox_ScanSetting_Quarantine",
                                  QStringLiteral("Quarantine threats when remove them"), this)),
      m_priority(optionComboBox(
          "ComboBox_ScanSetting_Priority",
          {QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")}, this)),
      m_maxFileSize(optionComboBox("ComboBox_ScanSetting_MaxFileSize",
                                   {QStringLiteral("10M"), QStringLiteral("20M"),
                                    QStringLiteral("50M"), QStringLiteral("100M")},
                                   this))
{
    setObjectName(QStringLiteral("PageTab_ScanSetting"));
    auto* grid = new QGridLayout;
    grid->addWidget(
        optionLabel("Label_ScanSetting_Priority_Caption", QStringLiteral("Scan priority:"), this),
        0, 0);
    grid->addWidget(m_priority, 0, 1);
    grid->addWidget(optionLabel("Label_ScanSetting_MaxFileSize_Caption",
                                QStringLiteral("Largest file to scan:"), this),
                    1, 0);
    grid->addWidget(m_maxFileSize, 1, 1);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_scanAll);
    layout->addWidget(m_smartExtensions);
    layout->addSpacing(8);
    layout->addWidget(m_quarantine);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addStretch();
}

void ScanSettingOptionsPage::load(TSetting& settings)
{
    // ScanAllFiles decides which radio button load checks: "Scan all files" when it is true, "Use
    // smart extension" otherwise.
    if (settings.ScanAllFiles)
        m_scanAll->setChecked(true);
    else
        m_smartExtensions->setChecked(true);
    m_quarantine->setChecked(settings.QuarantineRemove);
    // A priority outside 0..2, such as 5, is reset to 0 (Low) in the settings, so the settings and
    // the box agree.
    if (settings.ScanPriority < 0 || settings.ScanPriority > 2)
        settings.ScanPriority = 0;
    setComboIndex(m_priority, settings.ScanPriority);
    // The stored size is looked up in the table. For example, 50 is found at position 2 and
    // selects "50M", while 30 is not found, so the setting becomes 10 and item 0 is selected.
    const auto size =
        std::find(std::begin(kMaxFileSizes), std::end(kMaxFileSizes), settings.ScanMaxFilesize);
    if (size == std::end(kMaxFileSizes))
        settings.ScanMaxFilesize = kMaxFileSizes[0];
    setComboIndex(
        m_maxFileSize,
        int(size == std::end(kMaxFileSizes) ? 0 : std::distance(std::begin(kMaxFileSizes), size)));
}

void ScanSettingOptionsPage::store(TSetting& settings) const
{
    settings.ScanAllFiles = m_scanAll->isChecked();
    settings.QuarantineRemove = m_quarantine->isChecked();
    // The priority is stored as the item index, matching how load reads it back.
    settings.ScanPriority = m_priority->currentIndex();
    const int size = m_maxFileSize->currentIndex();
    // An index outside the table, such as -1 when the box has no current item, leaves
    // ScanMaxFilesize unchanged.
    if (size >= 0 && size < int(std::size(kMaxFileSizes)))
        settings.ScanMaxFilesize = kMaxFileSizes[size];
}

} // namespace veridon::ui
