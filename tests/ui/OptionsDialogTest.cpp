/*
 * Exercises the options dialog TManageForm end to end over a temporary program folder, a data
 * folder and a prefix, with task units written to the SchedulerStandIns member's unit directory. A
 * test may first write config.ini, then calls start() to build the settings, ignore list,
 * scheduled task modes, main window, target selector and dialog in the order the program uses, and
 * then run(), which queues the test's actions and opens the dialog at a tree node. Modal boxes
 * raised on the way are answered by MessageBoxAnswers or by whenModal polls, which g_testNumber
 * ties to the test that started them. Results are checked by rereading the stored settings, the
 * ignore and quarantine files, and the unit files.
 */
#include "app/ScheduledTaskModes.h"
#include "app/ScheduledTasks.h"
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "store/QuarantineStore.h"
#include "support/FixturePrefix.h"
#include "support/SchedulerStandIns.h"
#include "support/TempDir.h"
#include "ui/CheckedListView.h"
#include "ui/LabelNote.h"
#include "ui/TISMainForm.h"
#include "ui/TManageForm.h"
#include "ui/TSelectVolumeForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;
using namespace veridon::ui;

namespace {

// Answers every message box shown while it lives with `button`, keeping the
// texts in the order they were asked.
class MessageBoxAnswers
{
public:
    // Polls every 10 ms for as long as the object lives; unlike MessageBoxAnswer it does not stop
    // after one box, so it answers and records every question in turn.
    explicit MessageBoxAnswers(QMessageBox::StandardButton button) : m_button(button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box that is modal but not visible is left for a later tick.
            if (!box || !box->isVisible())
                return;
            m_texts.append(box->text());
            // A box lacking the requested button is rejected instead, so a question with other
            // buttons still closes and its text is still recorded.
            if (QAbstractButton* answer = box->button(m_button))
                answer->click();
            else
                box->reject();
        });
        m_timer.start();
    }
    const QStringList& texts() const { return m_texts; }

private:
    // The timer is a member, so destroying this object stops the polling.
    QTimer m_timer;
    QMessageBox::StandardButton m_button;
    QStringList m_texts;
};

// Counts the tests run so far: a wait left over from an earlier test must not
// act on a later test's dialog.
int g_testNumber = 0;

// Runs `act` once a modal widget of type T is up, within the current test.
template <typename T> void whenModal(std::function<void(T&)> act)
{
    // The try count and the function itself are held in shared_ptrs so that every copy queued by
    // singleShot shares one counter and can queue the same function again.
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, tries, poll, test = g_testNumber] {
        // A poll queued by an earlier test sees a different test number and stops, so it cannot
        // act on this test's dialog.
        if (test != g_testNumber)
            return;
        // Both the type and visibility must match: a modal widget of another type, or one not yet
        // shown, is polled again later.
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
            widget && widget->isVisible()) {
            act(*widget);
            return;
        }
        // Gives up after 500 tries, about 5 seconds at 10 ms, without failing; a dialog that never
        // appears shows up in the caller's own checks.
        if (++*tries < 500)
            QTimer::singleShot(10, *poll);
    };
    // The first poll is queued rather than run at once, because the modal widget is opened only by
    // the caller's next step.
    QTimer::singleShot(10, *poll);
}

// Chooses `path` in a file dialog and accepts it as a click on its button would.
// The dialog leaves the name field alone while that field has the focus, which
// it gets once the window is activated, sooner or later: the focus is taken
// away first. The folder is taken in over the dialog's folder model, so the
// choice is awaited before accepting.
void acceptFile(QFileDialog& dialog, const QString& path)
{
    if (QWidget* focused = dialog.focusWidget())
        focused->clearFocus();
    dialog.selectFile(path);
    // Compared as files rather than as strings, so a different spelling of the same path still
    // counts; waits up to 5000 ms and reports what the dialog holds when it fails.
    const bool named = QTest::qWaitFor(
        [&] { return QFileInfo(dialog.selectedFiles().value(0)) == QFileInfo(path); }, 5000);
    EXPECT_TRUE(named) << dialog.selectedFiles().value(0).toStdString();
    static_cast<QDialog&>(dialog).accept();
}

QString todayAt22()
{
    // The time a newly created task gets: today's date at 22:00, in the text form the dialog and
    // the main window show.
    return weeklyTimeText(WeeklyTime::on(QDate::currentDate(), 22, 0));
}

class OptionsDialogTest : public ::testing::Test
{
protected:
    OptionsDialogTest()
    {
        // Bumped first, in the constructor, so any poll left over from the previous test stops
        // before this test opens anything.
        ++g_testNumber;
        m_prefix.addStandardLayout();
        m_environment = m_prefix.open();
        // Only the English and German language files are copied from the source tree into the
        // program folder's Language directory.
        QDir().mkpath(m_program.file(QStringLiteral("Language")));
        for (const char* file : {"English.lng", "German.lng"})
            QFile::copy(QStringLiteral(VERIDON_SOURCE_LANGUAGE_DIR "/") + QLatin1String(file),
                        m_program.file(QStringLiteral("Language/") + QLatin1String(file)));
        // The program and data folders are separate temporary folders; config.ini and Ignore.ini
        // go to the data one.
        m_paths = OwnPaths{m_program.path(), m_data.path()};
    }

    void writeConfig(const QByteArray& text) { m_data.write(QStringLiteral("config.ini"), text); }

    // Builds the program's objects over the fixture, as the program does at start.
    void start()
    {
        // Members are destroyed in reverse order of declaration, so m_dialog, declared last, goes
        // before the objects it was given references to.
        m_settings = std::make_unique<TSetting>(m_paths, *m_environment);
        m_settings->Load();
        m_ignore = std::make_unique<TIgnore>(m_paths.dataDir, m_paths.programDir);
        m_ignore->Load();
        // The factory gives the modes a new scheduler on each call; the two commands are what the
        // scan and updater units will run.
        m_tasks = std::make_unique<ScheduledTaskModes>(
            [] { return createTaskScheduler(); },
            scheduledScanCommand(QStringLiteral("/opt/teliq/veridon"), m_prefix.path(), m_paths),
            scheduledUpdateCommand(m_paths, m_prefix.path(), QString()));
        m_main = std::make_unique<TISMainForm>();
        // A fixed geometry gives the centring check known numbers.
        m_main->setGeometry(100, 80, 900, 620);
        // Parented to the main window and shared with the dialog, which borrows it for the custom
        // scan targets.
        m_targets = std::make_unique<TSelectVolumeForm>(*m_environment, m_main.get());
        // The last callback counts each time the dialog makes the settings take effect.
        m_dialog = std::make_unique<TManageForm>(
            *m_main, OptionsServices{*m_settings, m_ignore.get(), *m_environment,
                                     QuarantineStore::folderOf(m_paths.programDir), *m_tasks,
                                     *m_targets, [this] { ++m_applied; }});
    }

    // Opens the dialog at a node, lets `act` work on it, then presses `button`
    // (the dialog stays open for null).
    void run(int node, const std::function<void()>& act, const char* button)
    {
        // openAt returns only once the dialog has closed, as the checks after every run rely on,
        // so the actions are queued first and run inside its modal loop; the reference captures
        // stay valid because run has not returned by then.
        QTimer::singleShot(0, m_dialog.get(), [&] {
            act();
            if (button)
                find<QPushButton>(button)->click();
            // With no button, or after Apply, which keeps the dialog open, this closes it so
            // openAt can return and what was applied stays in place.
            if (m_dialog->isVisible())
                m_dialog->QDialog::reject(); // leaves without the Cancel steps
        });
        m_dialog->openAt(node);
    }

    template <typename T> T* find(const char* name) const
    {
        // A missing name is recorded with the name and null is returned to the caller.
        T* widget = m_dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // What a mouse click on a check box or button does, whichever page shows it.
    void click(const char* name) { find<QAbstractButton>(name)->click(); }

    // The settings as the file holds them now.
    std::unique_ptr<TSetting> reread() const
    {
        // A fresh TSetting loaded from disk, separate from m_settings, so checks see only what was
        // written to the file.
        auto settings = std::make_unique<TSetting>(m_paths, *m_environment);
        settings->Load();
        return settings;
    }

    QString unitFile(const char* name) const
    {
        // The unit directory the scheduler writes its service and timer units to.
        return m_scheduler.unitDir() + QLatin1Char('/') + QLatin1String(name);
    }
    QString mainScheduleText() const
    {
        // Read from the main window, to check that the dialog also updates the main form's
        // schedule line.
        return m_main->findChild<QLabel*>(QStringLiteral("Label_Scan_Schedule_Setting"))->text();
    }

    SchedulerStandIns m_scheduler;
    FixturePrefix m_prefix;
    TempDir m_program;
    TempDir m_data;
    OwnPaths m_paths;
    std::unique_ptr<Environment> m_environment;
    std::unique_ptr<TSetting> m_settings;
    std::unique_ptr<TIgnore> m_ignore;
    std::unique_ptr<ScheduledTaskModes> m_tasks;
    std::unique_ptr<TISMainForm> m_main;
    std::unique_ptr<TSelectVolumeForm> m_targets;
    std::unique_ptr<TManageForm> m_dialog;
    // Incremented by the dialog's apply callback.
    int m_applied = 0;
};

TEST_F(OptionsDialogTest, EveryNodeOpensItsPageWithItsHeader)
{
    start();
    struct Case
    {
        int node;
        int page;
        const char* pageName;
        const char* header;
    };
    // Nodes 1 and 2 open the same page, as do 6 and 7; the header follows the page, not the node.
    const Case cases[] = {
        {0, 0, "PageTab_Setting", "Setting"},
        {1, 7, "PageTab_ScanSetting", "Scan Setting"},
        {2, 7, "PageTab_ScanSetting", "Scan Setting"},
        {3, 3, "PageTab_AutoScan", "Schedule"},
        {4, 1, "PageTab_Quarantine", "Quarantine List"},
        {5, 2, "PageTab_Ignore", "Ignore List"},
        {6, 4, "PageTab_Update_Method", "Method"},
        {7, 4, "PageTab_Update_Method", "Method"},
        {8, 8, "PageTab_Update_Network", "Network"},
        {9, 5, "PageTab_Protect", "Protect"},
        {10, 6, "PageTab_UserInterface", "User Interface"},
    };
    // Each case opens and cancels the dialog again on the same objects.
    for (const Case& c : cases) {
        run(
            c.node,
            [&] {
                EXPECT_EQ(m_dialog->currentPage(), c.page) << c.node;
                auto* pages = find<QStackedWidget>("PageNote_Content");
                EXPECT_EQ(pages->currentWidget()->objectName(), c.pageName) << c.node;
                EXPECT_EQ(find<LabelNote>("LabelNote_Header_Caption")->text(), c.header);
                // Whichever node is opened, the tree's second top-level item is expanded.
                EXPECT_TRUE(find<QTreeWidget>("TreeView_Control")->topLevelItem(1)->isExpanded());
            },
            "Button_Cancel");
    }
}

TEST_F(OptionsDialogTest, ShowsCentredOverTheMainWindowWithApplyDisabled)
{
    start();
    run(
        0,
        [&] {
            EXPECT_FALSE(find<QPushButton>("Button_Apply")->isEnabled());
            const QRect main = m_main->geometry();
            // With the main window at 100,80 and 900×620, a 500×400 dialog would sit at x = 100 +
            // (900 − 500) / 2 = 300 and y = 80 + (620 − 400 + 25) / 2 = 202, integer division
            // included.
            EXPECT_EQ(m_dialog->x(), main.x() + (main.width() - m_dialog->width()) / 2);
            EXPECT_EQ(m_dialog->y(), main.y() + (main.height() - m_dialog->height() + 25) / 2);
            // A click on a check box, a changed combo box and an edited proxy
            // field each enable Apply; Apply disables it again.
            click("CheckBox_Setting_AutoRun");
            EXPECT_TRUE(find<QPushButton>("Button_Apply")->isEnabled());
            find<QPushButton>("Button_Apply")->click();
            // Apply stores the AutoRun change at once and disables itself until the next change.
            EXPECT_FALSE(find<QPushButton>("Button_Apply")->isEnabled());
            find<QComboBox>("ComboBox_ScanSetting_Priority")->setCurrentIndex(2);
            EXPECT_TRUE(find<QPushButton>("Button_Apply")->isEnabled());
            find<QPushButton>("Button_Apply")->click();
            // Edited after the last Apply, so Cancel drops it.
            find<QLineEdit>("Edit_Update_Host")->setText(QStringLiteral("proxy.example"));
            EXPECT_TRUE(find<QPushButton>("Button_Apply")->isEnabled());
        },
        "Button_Cancel");
    EXPECT_FALSE(reread()->AutoRun); // the default true, turned off and applied
    EXPECT_EQ(reread()->ScanPriority, 2);
    EXPECT_EQ(reread()->Host, QString()); // cancelled
}

TEST_F(OptionsDialogTest, LoadsEveryControlFromTheSettings)
{
    // Every key is set to a non-default value, in CRLF lines under the setting, Scan and Update
    // sections.
    writeConfig("[setting]\r\nMinimizeToTray=0\r\nAutoRun=1\r\nContextORVEL=0\r\n"
                "ContextPowerDelete=1\r\nProtectLevel=High\r\nDOGEnable=0\r\nTransparency=7\r\n"
                "Language=German\r\n"
                "[Scan]\r\nAutoScan=2\r\nAutoScanMethod=1\r\nAutoPath=C:\\;\r\nScanAllFiles=1\r\n"
                "QuarantineRemove=0\r\nScanPriority=2\r\nScanMaxFilesize=50\r\n"
                "[Update]\r\nUpdateMode=0\r\nshowballoon=0\r\nEnableProxy=1\r\nHost=proxy.lan\r\n"
                "port=3128\r\nUserName=ann\r\nPW=s;cret\r\n");
    start();
    run(
        0,
        [&] {
            EXPECT_FALSE(find<QCheckBox>("CheckBox_Setting_MinimizeToTray")->isChecked());
            EXPECT_TRUE(find<QCheckBox>("CheckBox_Setting_AutoRun")->isChecked());
            EXPECT_FALSE(find<QCheckBox>("CheckBox_Setting_Context_ORVEL")->isChecked());
            EXPECT_TRUE(find<QCheckBox>("CheckBox_Setting_Context_PowerDelete")->isChecked());
            // Qt button text shows "&&" as one literal ampersand.
            EXPECT_EQ(find<QCheckBox>("CheckBox_Setting_Context_PowerDelete")->text(),
                      "Unlock && Delete");
            // AutoScan=2 checks the Disable button and disables the method combo, though it keeps
            // the stored method index.
            EXPECT_TRUE(find<QRadioButton>("RadioButton_AutoScan_Disable")->isChecked());
            EXPECT_FALSE(find<QComboBox>("ComboBox_Schedule_ScanMethod")->isEnabled());
            EXPECT_EQ(find<QComboBox>("ComboBox_Schedule_ScanMethod")->currentIndex(), 1);
            EXPECT_EQ(find<QLabel>("Label_AutoScan_Path")->text(), "C:\\;");
            EXPECT_FALSE(find<QLabel>("Label_AutoScan_Path")->isVisible());
            EXPECT_TRUE(find<QRadioButton>("RadioButton_Method_AutoUpdate")->isChecked());
            EXPECT_FALSE(find<QCheckBox>("CheckBox_Update_ShowBalloon")->isChecked());
            // ProtectLevel High puts the slider at 0, and the introduction follows it.
            EXPECT_EQ(find<QSlider>("TrackBar_Protect_ProtectLevel")->value(), 0);
            EXPECT_EQ(find<LabelNote>("LabelNote_Setting_ProtectLevel_Introduction")->index(), 0);
            EXPECT_FALSE(find<QCheckBox>("CheckBox_Protect_DOGEnable")->isChecked());
            EXPECT_EQ(find<QSlider>("TrackBar_Setting_Transparency")->value(), 7);
            auto* language = find<QComboBox>("ComboBox_Interface_Language");
            // The expected text is found through the identifier's index in the display names, so
            // it holds whatever the German display name is.
            EXPECT_EQ(language->currentText(),
                      m_settings->language().displayNames()[static_cast<int>(
                          m_settings->language().identifiers().indexOf(QStringLiteral("German")))]);
            EXPECT_TRUE(find<QRadioButton>("RadioButton_ScanSetting_ScanAll")->isChecked());
            EXPECT_FALSE(find<QCheckBox>("CheckBox_ScanSetting_Quarantine")->isChecked());
            EXPECT_EQ(find<QComboBox>("ComboBox_ScanSetting_Priority")->currentIndex(), 2);
            // A stored 50 shows at index 2.
            EXPECT_EQ(find<QComboBox>("ComboBox_ScanSetting_MaxFileSize")->currentIndex(), 2);
            EXPECT_TRUE(find<QCheckBox>("CheckBox_Update_EnableProxy")->isChecked());
            EXPECT_TRUE(find<QLineEdit>("Edit_Update_Host")->isEnabled());
            EXPECT_EQ(find<QLineEdit>("Edit_Update_Host")->text(), "proxy.lan");
            EXPECT_EQ(find<QLineEdit>("Edit_Update_Port")->text(), "3128");
            EXPECT_EQ(find<QLineEdit>("Edit_Update_UserName")->text(), "ann");
            EXPECT_EQ(find<QLineEdit>("Edit_Update_Password")->text(), "s;cret");
            EXPECT_EQ(find<QLineEdit>("Edit_Update_Password")->echoMode(), QLineEdit::Password);
        },
        "Button_Cancel");
}

TEST_F(OptionsDialogTest, StoresEveryControlOnOk)
{
    writeConfig("[Scan]\r\nAutoScan=2\r\n[Update]\r\nUpdateMode=2\r\n");
    start();
    run(
        0,
        [&] {
            // Each click toggles its check box from the default it loaded; the stored false values
            // below show those defaults were true.
            click("CheckBox_Setting_MinimizeToTray");
            click("CheckBox_Setting_AutoRun");
            click("CheckBox_Setting_Context_ORVEL");
            click("CheckBox_Setting_Context_PowerDelete");
            find<QComboBox>("ComboBox_Schedule_ScanMethod")->setCurrentIndex(1);
            find<QCheckBox>("CheckBox_Update_ShowBalloon")->setChecked(false);
            // Slider value 1 is stored as "Low".
            find<QSlider>("TrackBar_Protect_ProtectLevel")->setValue(1);
            EXPECT_EQ(find<LabelNote>("LabelNote_Setting_ProtectLevel_Introduction")->index(), 1);
            find<QCheckBox>("CheckBox_Protect_DOGEnable")->setChecked(false);
            find<QSlider>("TrackBar_Setting_Transparency")->setValue(20);
            auto* language = find<QComboBox>("ComboBox_Interface_Language");
            // Picks German by its display name if that is listed, otherwise by its identifier.
            language->setCurrentIndex(language->findText(QStringLiteral("Deutsch")) >= 0
                                          ? language->findText(QStringLiteral("Deutsch"))
                                          : language->findText(QStringLiteral("German")));
            find<QRadioButton>("RadioButton_ScanSetting_ScanAll")->setChecked(true);
            find<QCheckBox>("CheckBox_ScanSetting_Quarantine")->setChecked(false);
            find<QComboBox>("ComboBox_ScanSetting_Priority")->setCurrentIndex(0);
            // Index 3 is stored as 100.
            find<QComboBox>("ComboBox_ScanSetting_MaxFileSize")->setCurrentIndex(3);
            // Enabling the proxy enables its fields, including the password caption.
            click("CheckBox_Update_EnableProxy");
            EXPECT_TRUE(find<QLabel>("Label_Update_Password_Caption")->isEnabled());
            find<QLineEdit>("Edit_Update_Host")->setText(QStringLiteral("proxy.lan"));
            find<QLineEdit>("Edit_Update_Port")->setText(QStringLiteral("3128"));
            find<QLineEdit>("Edit_Update_UserName")->setText(QStringLiteral("ann"));
            find<QLineEdit>("Edit_Update_Password")->setText(QStringLiteral("pw"));
        },
        "Button_OK");
    // OK closes the dialog itself, so run's own close is not needed.
    EXPECT_FALSE(m_dialog->isVisible());
    const auto stored = reread();
    EXPECT_FALSE(stored->MinimizeToTray);
    EXPECT_FALSE(stored->AutoRun);
    EXPECT_FALSE(stored->ContextORVEL);
    EXPECT_FALSE(stored->ContextPowerDelete);
    EXPECT_EQ(stored->AutoScan, 2);
    EXPECT_EQ(stored->AutoScanMethod, 1);
    EXPECT_FALSE(stored->ShowBalloon);
    EXPECT_EQ(stored->ProtectLevel, "Low");
    EXPECT_FALSE(stored->DOGEnable);
    EXPECT_EQ(stored->Transparency, 20);
    EXPECT_EQ(stored->Language, "German");
    EXPECT_TRUE(stored->ScanAllFiles);
    EXPECT_FALSE(stored->QuarantineRemove);
    EXPECT_EQ(stored->ScanPriority, 0);
    EXPECT_EQ(stored->ScanMaxFilesize, 100);
    EXPECT_TRUE(stored->EnableProxy);
    EXPECT_EQ(stored->Host, "proxy.lan");
    EXPECT_EQ(stored->Port, "3128");
    EXPECT_EQ(stored->UserName, "ann");
    EXPECT_EQ(stored->PW, "pw");
    // Saving made the settings take effect: once at show, once after OK.
    EXPECT_EQ(m_applied, 2);
}

TEST_F(OptionsDialogTest, RepairsOutOfRangeValuesOnLoadAndStoresTheRepair)
{
    // Each value is outside what the dialog accepts: a lowercase level, an unknown language and
    // numbers off its lists.
    writeConfig("[setting]\r\nProtectLevel=high\r\nLanguage=Klingon\r\n"
                "[Scan]\r\nAutoScan=2\r\nAutoScanMethod=7\r\nScanPriority=9\r\n"
                "ScanMaxFilesize=30\r\n");
    start();
    // The language check of the settings object is the status refresh's; the
    // dialog copes with an unknown language itself.
    m_settings->Language = QStringLiteral("Klingon");
    run(
        0,
        [&] {
            // Method 7 falls back to Smart Scan, stored as 0; size 30 to 10M, stored as 10;
            // priority 9 to index 0.
            EXPECT_EQ(find<QComboBox>("ComboBox_Schedule_ScanMethod")->currentText(), "Smart Scan");
            EXPECT_EQ(find<QComboBox>("ComboBox_ScanSetting_MaxFileSize")->currentText(), "10M");
            EXPECT_EQ(find<QComboBox>("ComboBox_ScanSetting_Priority")->currentIndex(), 0);
            // Exact comparison: "high" is not "High".
            EXPECT_EQ(find<QSlider>("TrackBar_Protect_ProtectLevel")->value(), 1);
            EXPECT_EQ(find<QComboBox>("ComboBox_Interface_Language")->currentIndex(), 0);
        },
        "Button_OK");
    const auto stored = reread();
    EXPECT_EQ(stored->AutoScanMethod, 0);
    EXPECT_EQ(stored->ScanMaxFilesize, 10);
    EXPECT_EQ(stored->ScanPriority, 0);
    EXPECT_EQ(stored->ProtectLevel, "Low");
    // The unknown language falls back to the combo's first entry, stored as the first identifier.
    EXPECT_EQ(stored->Language, m_settings->language().identifiers().value(0));
}

TEST_F(OptionsDialogTest, ALanguageNameNotInTheListStoresEnglish)
{
    start();
    run(
        10,
        [&] {
            auto* language = find<QComboBox>("ComboBox_Interface_Language");
            // An entry added to the combo only, not to the language list, so no identifier matches
            // it.
            language->addItem(QStringLiteral("Elvish"));
            language->setCurrentIndex(language->count() - 1);
        },
        "Button_OK");
    // A name that matches no identifier stores English, not the first identifier.
    EXPECT_EQ(reread()->Language, "English");
}

TEST_F(OptionsDialogTest, CancelKeepsTheStoredSettings)
{
    writeConfig("[setting]\r\nMinimizeToTray=1\r\n[Scan]\r\nAutoScan=2\r\n");
    start();
    run(
        0,
        [&] {
            click("CheckBox_Setting_MinimizeToTray");
            find<QComboBox>("ComboBox_ScanSetting_MaxFileSize")->setCurrentIndex(3);
        },
        "Button_Cancel");
    EXPECT_TRUE(reread()->MinimizeToTray);
    // ScanMaxFilesize was not in the file, so 10 is the default; the change to index 3 was
    // cancelled.
    EXPECT_EQ(reread()->ScanMaxFilesize, 10);
    // The next show loads what is stored, not what was left on screen.
    run(
        0,
        [&] {
            EXPECT_TRUE(find<QCheckBox>("CheckBox_Setting_MinimizeToTray")->isChecked());
            // Index 0 is the stored 10, not the index 3 left on screen.
            EXPECT_EQ(find<QComboBox>("ComboBox_ScanSetting_MaxFileSize")->currentIndex(), 0);
        },
        "Button_Cancel");
}

TEST_F(OptionsDialogTest, ShowingWithAScheduledScanCreatesTheMissingTask)
{
    // AutoScan=0 is the scheduled mode, but no task exists yet.
    writeConfig("[Scan]\r\nAutoScan=0\r\n");
    start();
    run(
        3,
        [&] {
            auto* label = find<QLabel>("Label_AutoScan_Setting_Text");
            // The task is created when the dialog is shown, at the default time; the label is
            // clickable and the main window shows the same time.
            EXPECT_EQ(label->text(), todayAt22());
            EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_TRUE(find<QPushButton>("Button_Schedule_Config")->isEnabled());
            EXPECT_EQ(mainScheduleText(), todayAt22());
        },
        "Button_Cancel");
    // The service runs the scan command with the program path quoted and "/Schedule" as its
    // argument.
    const QByteArray service = readAll(unitFile("teliq-veridon.service"));
    EXPECT_TRUE(service.contains("ExecStart=\"/opt/teliq/veridon\" \"/Schedule\""))
        << service.constData();
    // The timer is enabled as well as written.
    EXPECT_TRUE(m_scheduler.isEnabled(QStringLiteral("teliq-veridon.timer")));
}

TEST_F(OptionsDialogTest, AnExistingScanTaskIsLeftAsItIs)
{
    writeConfig("[Scan]\r\nAutoScan=0\r\n");
    const WeeklyTime sunday{7, 6, 30};
    // A task made beforehand, with another program path and its own time, under the name the
    // dialog uses.
    createTaskScheduler()->NewTaskWeekly(
        QLatin1String(kScanTaskName),
        TaskCommand{QStringLiteral("/opt/other/veridon"), {QStringLiteral("/Schedule")}, {}},
        sunday);
    start();
    run(
        3, [] {}, "Button_Cancel");
    // Showing the dialog keeps the task's time and command instead of creating a new one.
    EXPECT_EQ(createTaskScheduler()->GetTaskTime(QLatin1String(kScanTaskName)),
              weeklyTimeText(sunday));
    EXPECT_TRUE(readAll(unitFile("teliq-veridon.service")).contains("/opt/other/veridon"));
}

TEST_F(OptionsDialogTest, IdleThenCancelBringsTheScheduledScanBack)
{
    writeConfig("[Scan]\r\nAutoScan=0\r\n");
    start();
    run(
        3,
        [&] {
            // Idle deletes the timer unit at once and sets the label, the config button and the
            // main window's line to their idle look.
            click("RadioButton_AutoScan_Idle");
            // At once, before Apply.
            EXPECT_FALSE(QFile::exists(unitFile("teliq-veridon.timer")));
            auto* label = find<QLabel>("Label_AutoScan_Setting_Text");
            EXPECT_EQ(label->text(), "N/A");
            EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
            EXPECT_FALSE(find<QPushButton>("Button_Schedule_Config")->isEnabled());
            EXPECT_EQ(mainScheduleText(), "Automatic Scan");
            EXPECT_TRUE(find<QPushButton>("Button_Apply")->isEnabled());
        },
        "Button_Cancel");
    // Cancel recreates the timer and restores the main window's line; the stored mode is still 0.
    EXPECT_TRUE(QFile::exists(unitFile("teliq-veridon.timer")));
    EXPECT_EQ(reread()->AutoScan, 0);
    EXPECT_EQ(mainScheduleText(), todayAt22());
}

TEST_F(OptionsDialogTest, DisablingTheAutomaticScanDeletesTheTaskOnApply)
{
    writeConfig("[Scan]\r\nAutoScan=0\r\n");
    start();
    run(
        3, [&] { click("RadioButton_AutoScan_Disable"); }, "Button_OK");
    // OK with Disable removes the timer, stores AutoScan 2, and shows the main line as "N/A" and
    // disabled.
    EXPECT_FALSE(QFile::exists(unitFile("teliq-veridon.timer")));
    EXPECT_EQ(reread()->AutoScan, 2);
    auto* mainLabel = m_main->findChild<QLabel*>(QStringLiteral("Label_Scan_Schedule_Setting"));
    EXPECT_EQ(mainLabel->text(), "N/A");
    EXPECT_FALSE(mainLabel->isEnabled());
}

TEST_F(OptionsDialogTest, TheUpdateModeCreatesAndDeletesTheUpdaterTask)
{
    start();
    run(
        6,
        [&] {
            // The change button stays disabled until the schedule mode is chosen.
            EXPECT_FALSE(find<QPushButton>("Button_Method_ChangeSchedule")->isEnabled());
            click("RadioButton_Method_Schedule");
            EXPECT_EQ(find<QLabel>("Label_Method_Schedule")->text(), todayAt22());
            EXPECT_TRUE(find<QPushButton>("Button_Method_ChangeSchedule")->isEnabled());
        },
        "Button_Apply");
    EXPECT_EQ(reread()->UpdateMode, 1);
    const QByteArray service = readAll(unitFile("teliq-veridon-updater.service"));
    // The updater service runs the updater with "/Auto".
    EXPECT_TRUE(service.contains("ORVELUpdater\" \"/Auto\"")) << service.constData();

    run(
        6, [&] { click("RadioButton_Method_StartCheck"); }, "Button_OK");
    EXPECT_FALSE(QFile::exists(unitFile("teliq-veridon-updater.timer")));
    EXPECT_EQ(reread()->UpdateMode, 2);
}

TEST_F(OptionsDialogTest, ChangeScheduleMovesTheTaskAndShowsItsNewTime)
{
    writeConfig("[Scan]\r\nAutoScan=0\r\n");
    start();
    run(
        3,
        [&] {
            // Set up before the click, because the click blocks in the schedule form's modal loop;
            // the poll fills the form in and presses its OK.
            whenModal<QDialog>([](QDialog& form) {
                EXPECT_EQ(form.objectName(), "ScheduleEditForm");
                // Day index 2 and 07:45 give the label text expected below.
                form.findChild<QComboBox*>(QStringLiteral("ComboBox_Schedule_Day"))
                    ->setCurrentIndex(2);
                form.findChild<QTimeEdit*>(QStringLiteral("TimeEdit_Schedule_Time"))
                    ->setTime(QTime(7, 45));
                form.findChild<QPushButton*>(QStringLiteral("Button_OK"))->click();
            });
            click("Button_Schedule_Config");
            EXPECT_EQ(find<QLabel>("Label_AutoScan_Setting_Text")->text(),
                      "Every Wednesday at 07:45");
            EXPECT_EQ(mainScheduleText(), "Every Wednesday at 07:45");
            // The edit is the scheduler's at once and no change of the settings.
            EXPECT_FALSE(find<QPushButton>("Button_Apply")->isEnabled());
        },
        "Button_Cancel");
    // The scheduler holds the new time even though the options dialog was cancelled.
    EXPECT_EQ(createTaskScheduler()->GetTaskTime(QLatin1String(kScanTaskName)),
              "Every Wednesday at 07:45");
}

TEST_F(OptionsDialogTest, CustomScanAsksForTargetsWithAnOkButton)
{
    writeConfig("[Scan]\r\nAutoScan=1\r\n");
    start();
    QString caption;
    run(
        3,
        [&] {
            // Records the target form's button caption while it is open, then picks the user
            // profile entry and confirms.
            whenModal<TSelectVolumeForm>([&](TSelectVolumeForm& targets) {
                caption = targets.scanButton()->text();
                auto* tree =
                    targets.findChild<QTreeWidget*>(QStringLiteral("CheckTree_SelectPath"));
                tree->setCurrentItem(tree->topLevelItem(TSelectVolumeForm::kUserProfile));
                targets.scanButton()->click();
            });
            auto* method = find<QComboBox>("ComboBox_Schedule_ScanMethod");
            // setCurrentIndex does not emit activated, which Qt sends only for user choices, so
            // the signal is emitted by hand to run the handler that opens the target selector.
            method->setCurrentIndex(2);
            Q_EMIT method->activated(2);
        },
        "Button_OK");
    EXPECT_EQ(caption, "OK");
    // After the dialog, the shared selector's button reads "Scan" again for the main window's
    // custom scan.
    EXPECT_EQ(m_targets->scanButton()->text(), "Scan"); // the main window's custom scan
    const auto stored = reread();
    EXPECT_EQ(stored->AutoScanMethod, 2);
    // The stored path is exactly what the selector reports as its targets.
    EXPECT_EQ(stored->AutoPath, m_targets->selectedTargets());
    EXPECT_TRUE(stored->AutoPath.endsWith(QLatin1String("ann"), Qt::CaseInsensitive))
        << stored->AutoPath.toStdString();
}

TEST_F(OptionsDialogTest, ShowSettingWhileOpenOnlySelectsTheNode)
{
    start();
    run(
        8,
        [&] {
            // While the dialog is up, openAt only changes the node and returns without opening it
            // again.
            m_dialog->openAt(0); // returns at once: the dialog is up already
            EXPECT_EQ(m_dialog->currentPage(), TManageForm::kSettingPage);
        },
        "Button_Cancel");
}

class QuarantinePageTest : public OptionsDialogTest
{
protected:
    // The base constructor has already filled m_paths, so the folder can be derived from it here.
    QuarantinePageTest() : m_folder(QuarantineStore::folderOf(m_paths.programDir)) {}

    // A file of the prefix put into the quarantine and then removed, as a removal does.
    QString quarantine(const QString& windowsPath, const QByteArray& bytes, const char* threat)
    {
        const QString host = m_prefix.addFile(windowsPath, bytes);
        // The file is added to the prefix, quarantined, then deleted from its place, leaving only
        // the quarantined object and its index entry.
        const QString id = QuarantineStore(m_folder, *m_environment)
                               .Quarantine(windowsPath, QLatin1String(threat));
        QFile::remove(host);
        return id;
    }
    QuarantineStore store() const { return QuarantineStore(m_folder, *m_environment); }
    CheckedListView* list() const { return find<CheckedListView>("ListView_Quarantine"); }
    void selectRow(int row)
    {
        QTreeView* view = list();
        // A mouse click on the row's second column, so the selection handling that enables Restore
        // runs.
        const QRect rect = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QString m_folder;
};

TEST_F(QuarantinePageTest, AFirstVisitCreatesTheFolderAndAnEmptyIndex)
{
    start();
    run(
        4, [&] { EXPECT_EQ(list()->rowCount(), 0); }, "Button_Cancel");
    // Opening the page creates the folder's index file, with no entries in it.
    EXPECT_TRUE(QFileInfo(store().indexPath()).isFile());
    EXPECT_TRUE(store().List().empty());
}

TEST_F(QuarantinePageTest, ListsTheIndexAndRestoresTheSelectedObject)
{
    quarantine(QStringLiteral("C:\\users\\ann\\keep.txt"), "keep", "Adware.Keep");
    const QString id =
        quarantine(QStringLiteral("C:\\users\\ann\\tool.exe"), "MZ tool", "Trojan.Tool");
    // The host path where tool.exe lived, used as the restore target.
    const QString former = m_prefix.hostPath(QStringLiteral("C:\\users\\ann\\tool.exe"));
    start();
    QString proposedFolder;
    QString proposedFilter;
    run(
        4,
        [&] {
            ASSERT_EQ(list()->rowCount(), 2);
            EXPECT_EQ(list()->text(1, 0), "Trojan.Tool");
            EXPECT_EQ(list()->text(1, 1), "C:\\users\\ann\\tool.exe");
            // The hidden column holds the object's id.
            EXPECT_EQ(list()->hidden(1), id);
            EXPECT_FALSE(find<QPushButton>("Button_Quarantine_Restore")->isEnabled());
            selectRow(1);
            EXPECT_TRUE(find<QPushButton>("Button_Quarantine_Restore")->isEnabled());
            // Registered before the click that opens the save dialog.
            whenModal<QFileDialog>([&](QFileDialog& save) {
                proposedFolder = save.directory().absolutePath();
                proposedFilter = save.selectedNameFilter();
                acceptFile(save, former);
            });
            click("Button_Quarantine_Restore");
            ASSERT_EQ(list()->rowCount(), 1);
            EXPECT_EQ(list()->text(0, 0), "Adware.Keep");
        },
        "Button_Cancel");
    // The save dialog proposes the original folder and a filter built from the file's extension.
    EXPECT_EQ(proposedFolder, QFileInfo(former).absolutePath());
    EXPECT_EQ(proposedFilter, "*.exe");
    EXPECT_EQ(readAll(former), "MZ tool");
    // A successful restore removes the quarantined object and its entry.
    EXPECT_FALSE(QFile::exists(store().objectPath(id)));
    EXPECT_EQ(store().List().size(), 1u);
}

TEST_F(QuarantinePageTest, RestoringOverAFileReplacesItOnlyAfterTheQuestion)
{
    const QString id = quarantine(QStringLiteral("C:\\a.txt"), "quarantined", "Test.A");
    const QString target = m_program.write(QStringLiteral("existing.txt"), "mine");
    start();
    // The same objects serve both passes: No keeps the existing file and the entry, then Yes
    // replaces the file.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        // Scoped to one pass, so its timer stops and its texts start empty on the next.
        MessageBoxAnswers answers(answer);
        run(
            4,
            [&] {
                selectRow(0);
                whenModal<QFileDialog>([&](QFileDialog& save) {
                    acceptFile(save, target);
                    // After No the save dialog is still open, so it is rejected to end that
                    // restore.
                    if (save.isVisible()) // the question was answered No
                        save.reject();
                });
                click("Button_Quarantine_Restore");
            },
            "Button_Cancel");
        // Each pass asks exactly one question, naming the file to be replaced.
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].contains(QLatin1String("existing.txt")));
    }
    EXPECT_EQ(readAll(target), "quarantined");
    EXPECT_FALSE(QFile::exists(store().objectPath(id)));
}

TEST_F(QuarantinePageTest, AFailedRestoreKeepsTheObjectAndItsEntry)
{
    const QString id = quarantine(QStringLiteral("C:\\b.dll"), "payload", "Test.B");
    // A damaged object archive: nothing can be extracted from it.
    QFile object(store().objectPath(id));
    ASSERT_TRUE(object.open(QIODevice::WriteOnly | QIODevice::Truncate));
    object.write("not an archive");
    object.close();
    const QString target = m_program.file(QStringLiteral("b.dll"));
    start();
    // Ok dismisses the failure message.
    MessageBoxAnswers answers(QMessageBox::Ok);
    run(
        4,
        [&] {
            selectRow(0);
            whenModal<QFileDialog>([&](QFileDialog& save) { acceptFile(save, target); });
            click("Button_Quarantine_Restore");
            EXPECT_EQ(list()->rowCount(), 1);
        },
        "Button_Cancel");
    ASSERT_EQ(answers.texts().size(), 1);
    // The message starts with the store's restore-failure text; no file is written and the object
    // and its entry stay.
    EXPECT_TRUE(answers.texts()[0].startsWith(QuarantineStore::kRestoreFailed));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(store().objectPath(id)));
    EXPECT_EQ(store().List().size(), 1u);
}

TEST_F(QuarantinePageTest, DeletesCheckedObjectsAndKeepsEntriesWhoseFileIsGone)
{
    const QString gone1 = quarantine(QStringLiteral("C:\\1.exe"), "one", "Test.One");
    const QString kept = quarantine(QStringLiteral("C:\\2.exe"), "two", "Test.Two");
    const QString gone2 = quarantine(QStringLiteral("C:\\3.exe"), "three", "Test.Three");
    const QString deleted = quarantine(QStringLiteral("C:\\4.exe"), "four", "Test.Four");
    // Two of the four objects lose their files while keeping their index entries.
    QFile::remove(store().objectPath(gone1));
    QFile::remove(store().objectPath(gone2));
    start();
    MessageBoxAnswers answers(QMessageBox::Ok);
    run(
        4,
        [&] {
            EXPECT_TRUE(find<QPushButton>("Button_Quarantine_Delete")->isEnabled());
            for (int row : {0, 2, 3})
                list()->setChecked(row, true);
            // Rows 0, 2 and 3 are checked: the missing objects each raise the missing-object
            // message and keep their entries; only the object with a file is deleted.
            click("Button_Quarantine_Delete");
            ASSERT_EQ(list()->rowCount(), 3);
            EXPECT_EQ(list()->hidden(0), gone1);
            EXPECT_EQ(list()->hidden(1), kept);
            EXPECT_EQ(list()->hidden(2), gone2);
        },
        "Button_Cancel");
    // One message per checked entry whose object is missing, in list order.
    EXPECT_EQ(answers.texts(), QStringList(2, QuarantineStore::kObjectMissing));
    EXPECT_FALSE(QFile::exists(store().objectPath(deleted)));
    EXPECT_TRUE(QFile::exists(store().objectPath(kept)));
    EXPECT_EQ(store().List().size(), 3u);
}

TEST_F(OptionsDialogTest, IgnorePageListsEntriesAndDeletesTheCheckedOnes)
{
    m_data.write(QStringLiteral("Ignore.ini"),
                 "File;C:\\evil.exe\r\nRegistry Key;HKEY_CURRENT_USER\\Software\\Bad\r\n"
                 "Cookies;Cookie:ann@ads.example/\r\n");
    start();
    // Kept in memory only: its object holds a ";" inside quotes.
    m_ignore->Add(QStringLiteral("Registry Data;\"HKEY_CURRENT_USER\\Run Value=a;b\""));
    // The list has four rows: three from the file and one added only in memory.
    run(
        5,
        [&] {
            auto* list = find<CheckedListView>("ListView_Ignore");
            ASSERT_EQ(list->rowCount(), 4);
            EXPECT_EQ(list->text(1, 0), "Registry Key");
            EXPECT_EQ(list->text(1, 1), "HKEY_CURRENT_USER\\Software\\Bad");
            EXPECT_EQ(list->text(3, 0), "Registry Data");
            EXPECT_EQ(list->text(3, 1), "\"HKEY_CURRENT_USER\\Run Value=a;b\"");
            list->setChecked(0, true);
            list->setChecked(2, true);
            // Deleting does nothing until a row is selected, checked boxes or not.
            click("Button_ignore_Delete"); // disabled: nothing selected yet
            EXPECT_EQ(list->rowCount(), 4);
            // Selecting row 1 enables Delete, which then removes the checked rows 0 and 2.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(1, 1)).center());
            click("Button_ignore_Delete");
            ASSERT_EQ(list->rowCount(), 2);
            EXPECT_EQ(list->text(0, 0), "Registry Key");
        },
        "Button_Cancel");
    // The file is rewritten with the two remaining entries in CRLF lines, the one added in memory
    // included, with its quoted semicolon kept.
    EXPECT_EQ(readAll(m_data.file(QStringLiteral("Ignore.ini"))),
              "Registry Key;HKEY_CURRENT_USER\\Software\\Bad\r\n"
              "Registry Data;\"HKEY_CURRENT_USER\\Run Value=a;b\"\r\n");
}

} // namespace
