/*
 * A modal dialog picks a weekday and an HH:mm time for one weekly task. setTime and time translate
 * between WeeklyTime's day numbers 1 to 7 and the combo box's items 0 to 6. editScheduledTask
 * opens the dialog on the task's current time, or on today's weekday when the scheduler gives
 * none, and hands only an accepted value to ScheduledTaskModes::editTask.
 */
#include "ui/ScheduleEditForm.h"

#include "ui/OptionsControls.h"
#include "ui/WindowTranslator.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

namespace veridon::ui {

ScheduleEditForm::ScheduleEditForm(QWidget* parent)
    : QDialog(parent), m_day(new QComboBox(this)), m_clock(new QTimeEdit(this))
{
    setObjectName(QStringLiteral("ScheduleEditForm"));
    setWindowTitle(QStringLiteral("Change Schedule"));
    m_day->setObjectName(QStringLiteral("ComboBox_Schedule_Day"));
    // 1 Monday ... 7 Sunday, item = day - 1.
    m_day->addItems({QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                     QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                     QStringLiteral("Friday"), QStringLiteral("Saturday"),
                     QStringLiteral("Sunday")});
    m_clock->setObjectName(QStringLiteral("TimeEdit_Schedule_Time"));
    // Hours run 00 to 23 and seconds are not shown, so time() carries only hour and minute.
    m_clock->setDisplayFormat(QStringLiteral("HH:mm"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button_OK"));
    // The default button means Enter accepts the dialog.
    ok->setDefault(true);
    ok->setProperty("primary", true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button_Cancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(optionLabel("Label_Schedule_Day_Caption", QStringLiteral("Every week on:"), this),
                 m_day);
    form->addRow(optionLabel("Label_Schedule_Time_Caption", QStringLiteral("At:"), this), m_clock);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

void ScheduleEditForm::setTime(const WeeklyTime& time)
{
    // Example: dayOfWeek 3 selects item 2, Wednesday; QTime takes the hour and minute as given.
    m_day->setCurrentIndex(time.dayOfWeek - 1);
    m_clock->setTime(QTime(time.hour, time.minute));
}

WeeklyTime ScheduleEditForm::time() const
{
    // The inverse of setTime: item 6, Sunday, becomes day 7.
    return {m_day->currentIndex() + 1, m_clock->time().hour(), m_clock->time().minute()};
}

std::optional<ScheduleState> editScheduledTask(QWidget* owner, ScheduledTaskModes& tasks,
                                               const QString& taskName, const TLanguage& language)
{
    ScheduleEditForm form(owner);
    translateWindow(form, language);
    // The fallback is built from today's date, so the day list opens on today's weekday.
    form.setTime(tasks.taskTime(taskName).value_or(WeeklyTime::on(
        QDate::currentDate(), ScheduledTaskModes::kStartHour, ScheduledTaskModes::kStartMinute)));
    // Cancel or closing the dialog leaves the task untouched; after OK the result is whatever
    // editTask reports.
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return tasks.editTask(taskName, form.time());
}

} // namespace veridon::ui
