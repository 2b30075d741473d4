/*
 * The update-method page offers three radio buttons for modes 0, 1 and 2. Each click sends the
 * mode to ScheduledTaskModes at once and shows the schedule state it returns. The schedule label
 * and Change button are enabled only in mode 1. load checks the stored mode's button and applies
 * that mode. store writes the checked button back as a number, and schedule edits go through
 * editScheduledTask for the update task.
 */
#include "ui/UpdateMethodOptionsPage.h"

#include "app/ScheduledTaskModes.h"
#include "app/ScheduledTasks.h"
#include "app/TSetting.h"
#include "tools/TLanguage.h"
#include "ui/LinkLabel.h"
#include "ui/OptionsControls.h"
#include "ui/ScheduleEditForm.h"
#include "ui/ScheduleLabel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace veridon::ui {

UpdateMethodOptionsPage::UpdateMethodOptionsPage(ScheduledTaskModes& tasks,
                                                 const TLanguage& language, QWidget* parent)
    : OptionsPage(parent), m_tasks(tasks), m_language(language),
      m_automatic(optionRadioButton("RadioButton_Method_AutoUpdate",
                                    QStringLiteral("Update automatically (Recommended)"), this)),
      m_schedule(optionRadioButton("RadioButton_Method_Schedule",
                                   QStringLiteral("Update on a schedule"), this)),
      m_startCheck(optionRadioButton("RadioButton_Method_StartCheck",
                                     QStringLiteral("Check for updates when the program starts"),
                                     this)),
      m_scheduleText(
          new LinkLabel(QStringLiteral("Label_Method_Schedule"), QStringLiteral("N/A"), this)),
      m_change(new QPushButton(QStringLiteral("Change Schedule"), this)),
      m_showBalloon(optionCheckBox("CheckBox_Update_ShowBalloon",
                                   QStringLiteral("Prompt for an action after update completed."),
                                   this))
{
    setObjectName(QStringLiteral("PageTab_Update_Method"));
    m_change->setObjectName(QStringLiteral("Button_Method_ChangeSchedule"));
    // clicked fires only on user action, not on setChecked, which is why load calls
    // applyUpdateMode itself.
    connect(m_automatic, &QRadioButton::clicked, this, [this] { applyUpdateMode(0); });
    connect(m_schedule, &QRadioButton::clicked, this, [this] { applyUpdateMode(1); });
    connect(m_startCheck, &QRadioButton::clicked, this, [this] { applyUpdateMode(2); });
    connect(m_change, &QPushButton::clicked, this, &UpdateMethodOptionsPage::editSchedule);
    connect(m_scheduleText, &LinkLabel::clicked, this, &UpdateMethodOptionsPage::editSchedule);

    auto* schedule = new QHBoxLayout;
    schedule->setContentsMargins(24, 0, 0, 0);
    schedule->addWidget(
        optionLabel("Label_Method_Schedule_Caption", QStringLiteral("Schedule:"), this));
    schedule->addWidget(m_scheduleText, 1);
    schedule->addWidget(m_change);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_automatic);
    layout->addWidget(m_schedule);
    layout->addLayout(schedule);
    layout->addWidget(m_startCheck);
    layout->addSpacing(12);
    layout->addWidget(m_showBalloon);
    layout->addStretch();
}

void UpdateMethodOptionsPage::load(TSetting& settings)
{
    // Any stored value other than 0 or 1 is treated as 2, so a stored 5 selects the start-up
    // check.
    const int mode = settings.UpdateMode == 0 || settings.UpdateMode == 1 ? settings.UpdateMode : 2;
    (mode == 0 ? m_automatic : mode == 1 ? m_schedule : m_startCheck)->setChecked(true);
    // Even when the button was checked already: the task follows the stored mode.
    applyUpdateMode(mode);
    m_showBalloon->setChecked(settings.ShowBalloon);
}

void UpdateMethodOptionsPage::store(TSetting& settings) const
{
    // The three buttons are siblings under this page, so exactly one is checked and this maps it
    // back to 0, 1 or 2.
    settings.UpdateMode = m_automatic->isChecked() ? 0 : m_schedule->isChecked() ? 1 : 2;
    settings.ShowBalloon = m_showBalloon->isChecked();
}

void UpdateMethodOptionsPage::applyUpdateMode(int mode)
{
    // Only the scheduled mode has a schedule to show or change.
    m_scheduleText->setEnabled(mode == 1);
    m_change->setEnabled(mode == 1);
    // The scheduler's reply for the new mode, for example no task in modes 0 and 2, is shown at
    // once.
    showUpdateSchedule(m_tasks.applyUpdateMode(mode));
}

void UpdateMethodOptionsPage::showUpdateSchedule(const ScheduleState& state)
{
    // A missing schedule shows the language's "NoSchedule" text, by default "N/A"; whether the
    // task is live and any failure are passed on for display.
    showSchedule(*m_scheduleText,
                 state.schedule.value_or(
                     m_language.GetText(QStringLiteral("NoSchedule"), QStringLiteral("N/A"))),
                 state.live(), state.failure);
}

void UpdateMethodOptionsPage::editSchedule()
{
    // The label changes only when a state comes back; otherwise it keeps its current text.
    if (const std::optional<ScheduleState> state =
            editScheduledTask(window(), m_tasks, QLatin1String(kUpdateTaskName), m_language))
        showUpdateSchedule(*state);
}

} // namespace veridon::ui
