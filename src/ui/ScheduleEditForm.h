#pragma once

#include "app/ScheduledTaskModes.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QTimeEdit;

namespace veridon {
class TLanguage;
}

namespace veridon::ui {

// The schedule of a weekly task: its day of the week and time of day.
class ScheduleEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit ScheduleEditForm(QWidget* parent = nullptr);

    void setTime(const WeeklyTime& time);
    WeeklyTime time() const;

private:
    QComboBox* m_day;
    QTimeEdit* m_clock;
};

// Edits a task's schedule: the form starts from the task's day and time (today
// at 22:00 when the scheduler does not tell them); OK moves the task. The
// task's schedule afterwards, or nothing when the user cancelled.
std::optional<ScheduleState> editScheduledTask(QWidget* owner, ScheduledTaskModes& tasks,
                                               const QString& taskName, const TLanguage& language);

} // namespace veridon::ui
