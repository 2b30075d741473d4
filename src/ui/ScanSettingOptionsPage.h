#pragma once

#include "ui/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace veridon::ui {

// Page 7: which files a scan reads, quarantine before removal, the scan's
// priority and the largest file it reads.
class ScanSettingOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit ScanSettingOptionsPage(QWidget* parent = nullptr);

    // The sizes of the size box, in megabytes, by item.
    static constexpr int kMaxFileSizes[] = {10, 20, 50, 100};

    void load(TSetting& settings) override;
    void store(TSetting& settings) const override;

private:
    QRadioButton* m_scanAll;
    QRadioButton* m_smartExtensions;
    QCheckBox* m_quarantine;
    QComboBox* m_priority;
    QComboBox* m_maxFileSize;
};

} // namespace veridon::ui
