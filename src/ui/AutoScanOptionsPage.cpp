/*
 * Builds the options page for automatic scans and keeps the scheduler, this page and the main
 * window's schedule line in step. A mode button click calls applyAutoScanMode at once, which asks
 * ScheduledTaskModes for the mode's task, then enables controls and redraws the schedule labels
 * from the returned state; load repeats this for the stored mode. store only reads the buttons,
 * combo box and hidden path label back into the settings, and choosing a custom scan fills that
 * path through the shared target dialog.
 */
#include "ui/AutoScanOptionsPage.h"

#include "app/ScheduledTaskModes.h"
#include "app/ScheduledTasks.h"
#include "app/TSetting.h"
#include "tools/TLanguage.h"
#include "ui/LinkLabel.h"
#include "ui/OptionsControls.h"
#include "ui/ScheduleEditForm.h"
#include "ui/ScheduleLabel.h"
#include "ui/TSelectVolumeForm.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace veridon::ui {
namespace {

// Index of Custom Scan in the method combo box, matching the order of the items added in the
// constructor.
constexpr int kCustomScan = 2;

} // namespace

AutoScanOptionsPage::AutoScanOptionsPage(ScheduledTaskModes& tasks, const TLanguage& language,
                                         TSelectVolumeForm& targetDialog, QLabel* mainScheduleLabel,
                                         QWidget* parent)
    : OptionsPage(parent), m_tasks(tasks), m_language(language), m_targetDialog(targetDialog),
      m_mainSchedule(mainScheduleLabel),
      m_schedule(optionRadioButton("RadioButton_AutoScan_Schedule",
                                   QStringLiteral("Perform a scheduled computer scan"), this)),
      m_idle(optionRadioButton(
          "RadioButton_AutoScan_Idle",
          QStringLiteral("Perform computer scan when the system is idle (Recommended)"), this)),
      m_disable(optionRadioButton("RadioButton_AutoScan_Disable",
                                  QStringLiteral("Do not scan automatically"), this)),
      m_method(new QComboBox(this)), m_path(optionLabel("Label_AutoScan_Path", {}, this)),
      m_scheduleText(new LinkLabel(QStringLiteral("Label_AutoScan_Setting_Text"),
                                   QStringLiteral("N/A"), this)),
      m_change(new QPushButton(QStringLiteral("Change Schedule"), this))
{
    setObjectName(QStringLiteral("PageTab_AutoScan"));
    m_method->setObjectName(QStringLiteral("ComboBox_Schedule_ScanMethod"));
    m_method->addItems(
        {QStringLiteral("Smart Scan"), QStringLiteral("Full Scan"), QStringLiteral("Custom Scan")});
    m_path->hide();
    m_change->setObjectName(QStringLiteral("Button_Schedule_Config"));

    // Mode numbers: 0 schedule, 1 idle, 2 off, the same numbers load and store use for AutoScan.
    connect(m_schedule, &QRadioButton::clicked, this, [this] { applyAutoScanMode(0); });
    connect(m_idle, &QRadioButton::clicked, this, [this] { applyAutoScanMode(1); });
    connect(m_disable, &QRadioButton::clicked, this, [this] { applyAutoScanMode(2); });
    // activated fires only on a user choice, so setCurrentIndex in load never opens the target
    // dialog.
    connect(m_method, &QComboBox::activated, this, &AutoScanOptionsPage::methodChosen);
    connect(m_change, &QPushButton::clicked, this, &AutoScanOptionsPage::editSchedule);
    connect(m_scheduleText, &LinkLabel::clicked, this, &AutoScanOptionsPage::editSchedule);

    auto* method = new QHBoxLayout;
    method->addWidget(
        optionLabel("Label_Schedule_ScanMethod_Caption", QStringLiteral("Scan method:"), this));
    method->addWidget(m_method);
    method->addStretch();
    auto* schedule = new QHBoxLayout;
    schedule->addWidget(
        optionLabel("Label_AutoScan_Setting_Caption", QStringLiteral("Schedule:"), this));
    schedule->addWidget(m_scheduleText, 1);
    schedule->addWidget(m_change);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_idle);
    layout->addWidget(m_schedule);
    auto* scheduled = new QVBoxLayout;
    scheduled->setContentsMargins(24, 0, 0, 0);
    scheduled->addLayout(schedule);
    layout->addLayout(scheduled);
    layout->addWidget(m_disable);
    layout->addSpacing(12);
    layout->addLayout(method);
    layout->addWidget(m_path);
    layout->addStretch();
}

void AutoScanOptionsPage::load(TSetting& settings)
{
    // An out-of-range stored method falls back to Smart Scan, and the corrected value is written
    // back into the settings.
    if (settings.AutoScanMethod < 0 || settings.AutoScanMethod > 2)
        settings.AutoScanMethod = 0;
    m_method->setCurrentIndex(settings.AutoScanMethod);
    m_path->setText(settings.AutoPath);
    // Any AutoScan other than 0 or 1 counts as off; for example 5 checks the do-not-scan button
    // and gives mode 2.
    const int mode = settings.AutoScan == 0 || settings.AutoScan == 1 ? settings.AutoScan : 2;
    (mode == 0 ? m_schedule : mode == 1 ? m_idle : m_disable)->setChecked(true);
    // Even when the button was checked already: the task follows the stored mode.
    applyAutoScanMode(mode);
}

void AutoScanOptionsPage::store(TSetting& settings) const
{
    // The checked radio button decides the mode; with none checked the mode is stored as 2.
    settings.AutoScan = m_schedule->isChecked() ? 0 : m_idle->isChecked() ? 1 : 2;
    settings.AutoScanMethod = m_method->currentIndex();
    settings.AutoPath = m_path->text();
}

void AutoScanOptionsPage::applyAutoScanMode(int mode)
{
    const ScheduleState state = m_tasks.applyAutoScanMode(mode);
    // The method list stays usable in idle mode too; only the schedule controls need a weekly
    // task.
    m_method->setEnabled(mode != 2);
    m_scheduleText->setEnabled(mode == 0);
    m_change->setEnabled(mode == 0);
    showScanSchedule(state);
    // Without a main-window label only this page is updated.
    if (!m_mainSchedule)
        return;
    m_mainSchedule->setEnabled(mode != 2);
    // showScanSchedule leaves the main label alone while the idle button is checked, so in idle
    // mode this line fills it with the Automatic Scan caption.
    if (mode == 1)
        showSchedule(*m_mainSchedule, text("AutomaticScan", "Automatic Scan"), true);
}

void AutoScanOptionsPage::showScanSchedule(const ScheduleState& state)
{
    // A state without schedule text shows the translated N/A.
    const QString shown = state.schedule.value_or(text("NoSchedule", "N/A"));
    showSchedule(*m_scheduleText, shown, state.live(), state.failure);
    if (m_mainSchedule && !m_idle->isChecked())
        showSchedule(*m_mainSchedule, shown, state.live(), state.failure);
}

void AutoScanOptionsPage::editSchedule()
{
    // When editScheduledTask returns no state, both schedule labels stay as they were.
    if (const std::optional<ScheduleState> state =
            editScheduledTask(window(), m_tasks, QLatin1String(kScanTaskName), m_language))
        showScanSchedule(*state);
}

void AutoScanOptionsPage::methodChosen(int index)
{
    if (index == kCustomScan) {
        // The target dialog is shared with the main window, so its scan button is relabelled OK
        // only for this run.
        QPushButton* confirm = m_targetDialog.scanButton();
        const QString caption = confirm->text();
        confirm->setText(text("SelectOK", "OK"));
        m_targetDialog.exec();
        // The main window's custom scan finds its own caption again.
        confirm->setText(caption);
        // The chosen targets go to the hidden path label, from where store copies them to
        // AutoPath.
        m_path->setText(m_targetDialog.selectedTargets());
    }
    // Any choice, custom or not, marks the page as changed.
    Q_EMIT changed();
}

QString AutoScanOptionsPage::text(const char* key, const char* defaultText) const
{
    return m_language.GetText(QLatin1String(key), QLatin1String(defaultText));
}

} // namespace veridon::ui
