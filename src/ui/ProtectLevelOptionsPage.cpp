/*
 * Options page for the protection level and the DOG switch. A two-position vertical slider picks
 * the level, and a LabelNote beside it shows the explanation for the current position. load maps
 * the stored level text to a slider position and store maps the position back, so only "High" or
 * "Low" is ever written.
 */
#include "ui/ProtectLevelOptionsPage.h"

#include "app/TSetting.h"
#include "ui/LabelNote.h"
#include "ui/OptionsControls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace veridon::ui {
namespace {

// The exact texts of settings.ProtectLevel: load compares against kHigh, and store writes one of
// these two.
const QString kHigh = QStringLiteral("High");
const QString kLow = QStringLiteral("Low");

} // namespace

ProtectLevelOptionsPage::ProtectLevelOptionsPage(QWidget* parent)
    : OptionsPage(parent), m_level(new QSlider(Qt::Vertical, this)),
      m_introduction(new LabelNote(
          QStringLiteral("LabelNote_Setting_ProtectLevel_Introduction"),
          {QStringLiteral("Monitors and stops all threats. Pops up window for each threat, "
                          "asking the user choose the actions."),
           QStringLiteral("Monitors and stops dangerous threats only, with few pop ups. ")},
          this)),
      m_dogEnable(optionCheckBox("CheckBox_Protect_DOGEnable", QStringLiteral("Enable DOG"), this))
{
    setObjectName(QStringLiteral("PageTab_Protect"));
    m_level->setObjectName(QStringLiteral("TrackBar_Protect_ProtectLevel"));
    // Two positions only: 0 is the high level and 1 the low level.
    m_level->setRange(0, 1);
    // Position 0 (High) at the top, as the captions beside it say.
    m_level->setInvertedAppearance(true);
    m_level->setTickPosition(QSlider::TicksRight);
    m_level->setFixedHeight(80);
    m_introduction->setWordWrap(true);
    // Moving the slider switches the explanation and reports a change. A load() whose setValue
    // changes the position also comes through here and emits changed.
    connect(m_level, &QSlider::valueChanged, this, [this](int position) {
        m_introduction->setIndex(position);
        Q_EMIT changed();
    });

    // The captions sit at the ends of the track.
    auto* level = new QGridLayout;
    // The slider spans both rows, so the High caption lines up with its top end and the Low
    // caption with its bottom end.
    level->addWidget(m_level, 0, 0, 2, 1);
    level->addWidget(optionLabel("Label_Protect_ProtectLevel_High", kHigh, this), 0, 1,
                     Qt::AlignTop);
    level->addWidget(optionLabel("Label_Protect_ProtectLevel_Low", kLow, this), 1, 1,
                     Qt::AlignBottom);
    level->addWidget(m_introduction, 0, 2, 2, 1, Qt::AlignVCenter);
    level->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    auto* caption = optionLabel("Label_Protect_ProtectLevel_Caption",
                                QStringLiteral("Protection level:"), this);
    caption->setProperty("heading", true);
    layout->addWidget(caption);
    layout->addLayout(level);
    layout->addSpacing(12);
    layout->addWidget(m_dogEnable);
    layout->addStretch();
}

void ProtectLevelOptionsPage::load(TSetting& settings)
{
    // Exactly "High"; every other text, "high" included, is the low level.
    m_level->setValue(settings.ProtectLevel == kHigh ? 0 : 1);
    // Set explicitly because valueChanged does not fire when the loaded position equals the
    // current one, and the explanation would then stay stale.
    m_introduction->setIndex(m_level->value());
    m_dogEnable->setChecked(settings.DOGEnable);
}

void ProtectLevelOptionsPage::store(TSetting& settings) const
{
    settings.ProtectLevel = m_level->value() == 0 ? kHigh : kLow;
    settings.DOGEnable = m_dogEnable->isChecked();
}

} // namespace veridon::ui
