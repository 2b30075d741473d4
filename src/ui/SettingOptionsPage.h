#pragma once

#include "ui/OptionsPage.h"

class QCheckBox;

namespace veridon::ui {

// Page 0: closing to the tray, starting with the system, and the two
// file-manager entries.
class SettingOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit SettingOptionsPage(QWidget* parent = nullptr);

    void load(TSetting& settings) override;
    void store(TSetting& settings) const override;

private:
    QCheckBox* m_minimizeToTray;
    QCheckBox* m_autoRun;
    QCheckBox* m_contextScan;
    QCheckBox* m_contextPowerDelete;
};

} // namespace veridon::ui
