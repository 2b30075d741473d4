#pragma once

#include "ui/OptionsPage.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace veridon {
class ScheduledTaskModes;
class TLanguage;
struct ScheduleState;
} // namespace veridon

namespace veridon::ui {

class LinkLabel;
class TSelectVolumeForm;

// Page 3: the automatic scan, by a weekly task, when the computer is idle, or
// not at all, and what it covers. The mode buttons act on the scheduler at once
// (the stored mode is applied again on Cancel); the main window's schedule line
// mirrors this page's.
class AutoScanOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    // `mainScheduleLabel` may be null.
    AutoScanOptionsPage(ScheduledTaskModes& tasks, const TLanguage& language,
                        TSelectVolumeForm& targetDialog, QLabel* mainScheduleLabel,
                        QWidget* parent = nullptr);

    void load(TSetting& settings) override;
    void store(TSetting& settings) const override;

    // The mode's task at once: 0 a weekly scan task, 1 (idle) and 2 (off) none.
    void applyAutoScanMode(int mode);

private:
    void editSchedule();
    void methodChosen(int index);
    void showScanSchedule(const ScheduleState& state);
    QString text(const char* key, const char* defaultText) const;

    ScheduledTaskModes& m_tasks;
    const TLanguage& m_language;
    TSelectVolumeForm& m_targetDialog;
    QLabel* m_mainSchedule;
    QRadioButton* m_schedule;
    QRadioButton* m_idle;
    QRadioButton* m_disable;
    QComboBox* m_method;
    QLabel* m_path;
    LinkLabel* m_scheduleText;
    QPushButton* m_change;
};

} // namespace veridon::ui
