#pragma once

#include "ui/OptionsPage.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace veridon {
class ScheduledTaskModes;
class TLanguage;
struct ScheduleState;
} // namespace veridon

namespace veridon::ui {

class LinkLabel;

// Page 4: how definitions are updated: automatically, by a weekly task of the
// updater, or by a check at program start. The mode buttons act on the
// scheduler at once; Cancel applies the stored mode again.
class UpdateMethodOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    UpdateMethodOptionsPage(ScheduledTaskModes& tasks, const TLanguage& language,
                            QWidget* parent = nullptr);

    void load(TSetting& settings) override;
    void store(TSetting& settings) const override;

    // The mode's task at once: 1 a weekly update task, 0 and 2 none.
    void applyUpdateMode(int mode);

private:
    void editSchedule();
    void showUpdateSchedule(const ScheduleState& state);

    ScheduledTaskModes& m_tasks;
    const TLanguage& m_language;
    QRadioButton* m_automatic;
    QRadioButton* m_schedule;
    QRadioButton* m_startCheck;
    LinkLabel* m_scheduleText;
    QPushButton* m_change;
    QCheckBox* m_showBalloon;
};

} // namespace veridon::ui
