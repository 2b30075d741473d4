#pragma once

#include "ui/OptionsPage.h"

class QCheckBox;
class QSlider;

namespace veridon::ui {

class LabelNote;

// Page 5: the tray program's protection level (position 0 "High", 1 "Low")
// with its explanation, and the DOG switch.
class ProtectLevelOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit ProtectLevelOptionsPage(QWidget* parent = nullptr);

    void load(TSetting& settings) override;
    void store(TSetting& settings) const override;

private:
    QSlider* m_level;
    LabelNote* m_introduction;
    QCheckBox* m_dogEnable;
};

} // namespace veridon::ui
