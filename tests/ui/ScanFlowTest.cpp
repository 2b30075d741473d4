// The window's scan flow and results page over real scans of the demo
// environment: what each kind hands to the workflow, Pause, Resume and Stop,
// the scan end with the ignore list, Add to Ignore, removal and its end,
// Save Report, and the commands that must wait for a running scan.
#include "MessageBoxAnswer.h"
#include "UrlRecorder.h"
#include "app/TIgnore.h"
#include "platform/Environment.h"
#include "support/DemoPrefixBuilder.h"
#include "support/TempDir.h"
#include "tools/TLanguage.h"
#include "ui/MainFormCommand.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/ScanProcessView.h"
#include "ui/ScanResultView.h"
#include "ui/TISMainForm.h"
#include "ui/TSelectVolumeForm.h"
#include "ui/WindowScanning.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;
using namespace veridon::ui;

namespace {

// Ends in a backslash; SetUp appends ';' to form AutoPath, which the scan plans are compared
// against.
const QString kToolsFolder = QStringLiteral("C:\\Program Files\\DemoTools\\");

QString readText(const QString& path)
{
    QFile file(path);
    // Yields an empty string when the file cannot be opened, so a missing file shows up as failed
    // comparisons.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

class ScanFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters. The demo prefix is built first, the definition archives are copied
        // into the program folder, and then the environment is opened over the prefix. The target
        // form, the settings and finally WindowScanning are built on top of them.
        m_demo.build(readText(QStringLiteral(VERIDON_DEMO_DESCRIPTION)));
        for (const char* archive : {"/Core.def", "/Addition.def"})
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(VERIDON_BUILT_PROGRAM_DIR) + QLatin1String(archive),
                            m_paths.programDir + QLatin1String(archive)));
        m_environment = Environment::open(m_dir.file(QStringLiteral("prefix")));
        m_targets = std::make_unique<TSelectVolumeForm>(*m_environment, &m_form);
        m_settings = std::make_unique<TSetting>(m_paths, *m_environment);
        m_settings->Load();
        m_scanning = std::make_unique<WindowScanning>(m_form, *m_targets, *m_environment, m_paths,
                                                      *m_settings, &m_ignore);
        // The demo tools folder is what automatic and scheduled scans cover.
        settings().AutoScanMethod = 2;
        settings().AutoPath = kToolsFolder + QLatin1Char(';');
        // Saved to disk so the scans read the changed values rather than the loaded ones.
        ASSERT_TRUE(settings().Save());
        m_form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    }

    // Destroys the scanning object while every other fixture member still exists.
    void TearDown() override { m_scanning.reset(); }

    TSetting& settings() { return *m_settings; }
    ScanWorker& worker() { return m_scanning->worker(); }
    ScanFlow& flow() { return m_scanning->flow(); }

    template <typename T = QWidget> T* control(const char* name)
    {
        // A missing object is recorded as a failure naming it, but the pointer is returned anyway
        // and callers use it directly.
        T* found = m_form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString caption(const char* name) { return control<QLabel>(name)->text(); }
    // Tests visibility relative to the form, so the answer does not depend on the form's own
    // window state.
    bool shown(const char* name) { return control(name)->isVisibleTo(&m_form); }
    bool enabled(const char* name) { return control(name)->isEnabled(); }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    // Waits for the scan or removal to end and its end to be handled.
    void waitForEnd()
    {
        // Polls for up to 120 s until the form reports no scan thread.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_form.scanThreadExists(); }, 120'000));
    }
    // A scheduled scan of the demo tools folder, run to its end.
    void scanTools()
    {
        // The scheduled scan covers AutoPath, which SetUp set to the demo tools folder.
        m_form.handleCommand(MainFormCommand::kScheduledScan);
        ASSERT_TRUE(m_form.scanThreadExists());
        waitForEnd();
    }
    std::vector<ResultRow>& rows() { return m_form.results().rows(); }
    QString keyOf(const ResultRow& row)
    {
        // Builds the same key the ignore list stores, from the type and object texts.
        return TIgnore::keyOf(row.record.typeText, row.record.objectText);
    }
    void select(int row)
    {
        auto* list = control<QTreeView>("ListView_Scan_result");
        // Selects through the type column; the menu entries act on whichever row is current.
        list->setCurrentIndex(m_form.resultsTable().index(row, ResultsTableModel::kType));
    }
    void trigger(const char* action)
    {
        auto* found = m_form.findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }

    // Declared first because the members after it take their paths from it: the demo prefix, the
    // program and data folders, and the ignore list.
    TempDir m_dir;
    DemoPrefixBuilder m_demo{m_dir.file(QStringLiteral("prefix"))};
    OwnPaths m_paths{m_dir.mkdir(QStringLiteral("program")), m_dir.mkdir(QStringLiteral("data"))};
    TIgnore m_ignore{m_paths.dataDir};
    std::unique_ptr<Environment> m_environment;
    TISMainForm m_form;
    std::unique_ptr<TSelectVolumeForm> m_targets;
    std::unique_ptr<TSetting> m_settings;
    std::unique_ptr<WindowScanning> m_scanning;
};

TEST_F(ScanFlowTest, EachKindHandsItsTargetsAreasAndRunModeToTheWorkflow)
{
    struct Case
    {
        ScanKind kind;
        QString path;
        QString targets;
        QString areas;
        RunMode mode;
        ThreadPriority priority;
        int state;
        const char* caption;
    };
    const QString file = kToolsFolder + QStringLiteral("demohash.exe");
    const QString autoPath = kToolsFolder + QLatin1Char(';');
    // Smart scans every area with no targets. Separate scans the given file as one target.
    // Automatic and Scheduled scan AutoPath with custom areas at lower priority. Only Automatic
    // leaves state 7; the others leave 1.
    const Case cases[] = {
        {ScanKind::Smart,
         {},
         {},
         kAllAreas,
         RunMode::Scan,
         ThreadPriority::Higher,
         1,
         "Performing Smart Scan"},
        {ScanKind::Separate,
         file,
         file,
         {},
         RunMode::OneTarget,
         ThreadPriority::Higher,
         1,
         "Performing Seperate Scan"},
        {ScanKind::Automatic,
         {},
         autoPath,
         kCustomAreas,
         RunMode::Scan,
         ThreadPriority::Lower,
         7,
         "Performing Auto Scan"},
        {ScanKind::Scheduled,
         {},
         autoPath,
         kCustomAreas,
         RunMode::Scan,
         ThreadPriority::Lower,
         1,
         "Performing Schedule Scan"},
    };
    settings().ScanPriority = 2;
    settings().ScanMaxFilesize = 20;
    settings().ScanAllFiles = true;
    ASSERT_TRUE(settings().Save());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        flow().start(c.kind, c.path);
        EXPECT_EQ(worker().lastPlan().targetsText, c.targets);
        EXPECT_EQ(worker().lastPlan().areasText, c.areas);
        EXPECT_EQ(worker().lastPlan().runMode, c.mode);
        EXPECT_EQ(worker().lastPriority(), c.priority);
        // 20 << 20 is 20,971,520 bytes, so ScanMaxFilesize is read as megabytes.
        EXPECT_EQ(worker().lastOptions().maxFileSize, 20 << 20);
        EXPECT_TRUE(worker().lastOptions().scanAllFiles);
        EXPECT_EQ(m_form.scanState(), c.state);
        EXPECT_EQ(m_form.currentPage(), TISMainForm::kScanPage);
        EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kProcess);
        EXPECT_EQ(caption("Label_Scan_Process_Caption"), QLatin1String(c.caption));
        flow().stop();
        waitForEnd();
        // Each stopped scan ends in state 3, with results on the page. Setting state 0 clears that
        // so the next kind can start.
        EXPECT_EQ(m_form.scanState(), 3);
        m_form.setScanState(0);
    }
    // One count per started scan, four in all.
    EXPECT_EQ(settings().TotalScans, 4);
}

TEST_F(ScanFlowTest, CustomScanTakesTheTargetDialogsChoiceAndACancelStartsNothing)
{
    flow().start(ScanKind::Smart);
    flow().stop();
    waitForEnd();
    m_form.setScanState(0);

    // The timer is queued before start, so it fires inside the target dialog's event loop while
    // start waits for the answer.
    QTimer::singleShot(50, [this] { m_targets->reject(); });
    flow().start(ScanKind::Custom);
    EXPECT_FALSE(m_form.scanThreadExists());
    // The cancelled Custom start changes nothing left by the earlier Smart scan.
    EXPECT_EQ(flow().kind(), ScanKind::Smart); // kind and state keep their values
    EXPECT_EQ(m_form.scanState(), 0);

    QTimer::singleShot(50, [this] {
        EXPECT_EQ(m_targets->windowTitle(), QStringLiteral("Scan"));
        m_targets->findChild<QPushButton*>(QStringLiteral("Button_Scan"))->click();
    });
    flow().start(ScanKind::Custom);
    EXPECT_EQ(flow().kind(), ScanKind::Custom);
    // The plan takes the targets exactly as the dialog reports them.
    EXPECT_EQ(worker().lastPlan().targetsText, m_targets->selectedTargets());
    EXPECT_EQ(worker().lastPlan().areasText, kCustomAreas);
    EXPECT_EQ(caption("Label_Scan_Process_Caption"), QStringLiteral("Performing Custom Scan"));
    flow().stop();
    waitForEnd();
}

TEST_F(ScanFlowTest, PauseResumeAndScanEndSetButtonsCaptionsAndState)
{
    QSignalSpy notices(&flow(), &ScanFlow::trayNotice);
    // A smart scan: long enough to be caught at its pause gate.
    flow().start(ScanKind::Smart);
    EXPECT_TRUE(shown("Button_Scan_Pause") && enabled("Button_Scan_Pause"));
    EXPECT_FALSE(shown("Button_Scan_Resume"));
    EXPECT_TRUE(enabled("Button_Scan_Stop"));

    // Pausing swaps Pause for Resume and disables Stop.
    click("Button_Scan_Pause");
    EXPECT_EQ(m_form.scanState(), 2);
    EXPECT_FALSE(shown("Button_Scan_Pause"));
    EXPECT_TRUE(shown("Button_Scan_Resume") && enabled("Button_Scan_Resume"));
    EXPECT_FALSE(enabled("Button_Scan_Stop"));
    // Paused at the gate: the scan does not end, the elapsed time stands still.
    const QString elapsed = caption("Label_Scan_Elapsed");
    // 1.6 s is more than a second, so a running clock would have changed the caption.
    QTest::qWait(1600);
    EXPECT_TRUE(m_form.scanThreadExists());
    EXPECT_EQ(caption("Label_Scan_Elapsed"), elapsed);

    click("Button_Scan_Resume");
    EXPECT_EQ(m_form.scanState(), 1);
    EXPECT_TRUE(shown("Button_Scan_Pause") && enabled("Button_Scan_Pause"));
    EXPECT_FALSE(shown("Button_Scan_Resume"));
    EXPECT_TRUE(enabled("Button_Scan_Stop"));
    waitForEnd();

    EXPECT_EQ(m_form.scanState(), 3);
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kResult);
    const int found = m_form.resultsTable().rowCount();
    ASSERT_GT(found, 1);
    // The found count is saved to settings and equals the rows left on the page.
    EXPECT_EQ(settings().LastInjectsFound, found);
    EXPECT_EQ(caption("Label_Scan_Result_Found"), QStringLiteral("%1 threats detected").arg(found));
    EXPECT_FALSE(shown("Label_Scan_Result_Ignored"));
    EXPECT_FALSE(enabled("Button_Scan_Pause") || enabled("Button_Scan_Resume") ||
                 enabled("Button_Scan_Stop"));
    EXPECT_TRUE(enabled("Button_Scan_Repair"));
    EXPECT_TRUE(enabled("Label_Scan_SaveReport"));
    // The result page shows the same elapsed text the process page ended with.
    EXPECT_EQ(caption("Label_Scan_Result_Elapsed"), caption("Label_Scan_Elapsed"));
    // The first detection turned the infected counter red.
    EXPECT_EQ(control<QLabel>("Label_Scan_Infected")->palette().color(QPalette::WindowText),
              QColor(0xFF, 0, 0));
    const QStringList expected = {QStringLiteral("begin_scan"), QStringLiteral("end_scan"),
                                  QStringLiteral("begin_scan"), QStringLiteral("end_scan")};
    QStringList seen;
    // Reads the first argument of each recorded notice; the test expects two begin and end pairs
    // for this one smart scan.
    for (const QList<QVariant>& notice : notices)
        seen.append(notice.first().toString());
    EXPECT_EQ(seen, expected);
}

TEST_F(ScanFlowTest, StopOnAPausedScanResumesItAndEndsIt)
{
    m_form.handleCommand(MainFormCommand::kScheduledScan);
    click("Button_Scan_Pause");
    // Stop is disabled while paused, so the click changes nothing and the scan stays in state 2.
    click("Button_Scan_Stop"); // disabled while paused: nothing happens
    EXPECT_EQ(m_form.scanState(), 2);
    flow().stop(); // as leaving the page does
    // While stopping, Pause is back in view but disabled, and Stop is off as well.
    EXPECT_TRUE(shown("Button_Scan_Pause"));
    EXPECT_FALSE(enabled("Button_Scan_Pause"));
    EXPECT_FALSE(enabled("Button_Scan_Stop"));
    waitForEnd();
    EXPECT_EQ(m_form.scanState(), 3);
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kResult);
}

TEST_F(ScanFlowTest, ScanEndDropsIgnoredRowsAndCountsThem)
{
    scanTools();
    ASSERT_GE(rows().size(), 3u);
    std::vector<QString> keys;
    for (const ResultRow& row : rows())
        keys.push_back(keyOf(row));

    // All but one ignored: the singular caption with 1, the plural ignored one.
    for (std::size_t i = 1; i < keys.size(); ++i)
        m_ignore.Add(keys[i]);
    m_form.setScanState(0);
    scanTools();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(keyOf(rows().front()), keys.front());
    EXPECT_EQ(caption("Label_Scan_Result_Found"), QStringLiteral("1 threat detected"));
    EXPECT_TRUE(shown("Label_Scan_Result_Ignored"));
    EXPECT_EQ(caption("Label_Scan_Result_Ignored"),
              QStringLiteral("%1 threats ignored").arg(keys.size() - 1));

    // Everything ignored: an empty list, "0 threat detected", Remove off.
    m_ignore.Add(keys.front());
    m_form.setScanState(0);
    scanTools();
    EXPECT_TRUE(rows().empty());
    // The caption keeps the singular word for zero.
    EXPECT_EQ(caption("Label_Scan_Result_Found"), QStringLiteral("0 threat detected"));
    EXPECT_TRUE(shown("Label_Scan_Result_Ignored"));
    EXPECT_FALSE(enabled("Button_Scan_Repair"));
    EXPECT_FALSE(enabled("Label_Scan_SaveReport"));
}

TEST_F(ScanFlowTest, AddToIgnoreSavesANewKeyOnceAndAlwaysDropsTheRow)
{
    scanTools();
    ASSERT_GE(rows().size(), 2u);
    const int before = m_form.resultsTable().rowCount();
    const QString key = keyOf(rows().front());
    select(0);
    trigger("MenuItem_Result_AddToIgnore");
    EXPECT_EQ(m_form.resultsTable().rowCount(), before - 1);
    // The new key must reach the ignore file on disk, not just the memory list.
    EXPECT_TRUE(readText(m_ignore.filePath()).contains(key));

    // A key already listed: the row goes, the file is not written again.
    m_ignore.Add(keyOf(rows().front()));
    const QString saved = readText(m_ignore.filePath());
    select(0);
    trigger("MenuItem_Result_AddToIgnore");
    EXPECT_EQ(m_form.resultsTable().rowCount(), before - 2);
    EXPECT_EQ(readText(m_ignore.filePath()), saved);
}

TEST_F(ScanFlowTest, RemovalEndShowsTheRemovedCountAndChecksWhatWasRemoved)
{
    scanTools();
    ASSERT_GE(rows().size(), 3u);
    // One row first: the singular caption.
    m_form.resultsTable().setAllChecked(false);
    rows()[0].checked = true;
    // The checks were written straight into the rows, so refreshAll makes the view recompute
    // Remove.
    m_form.resultsTable().refreshAll();
    // hostPath maps the object path inside the demo prefix to the real file, which the removal
    // must delete.
    const QString first = m_demo.hostPath(rows()[0].record.objectText);
    click("Button_Scan_Repair");
    EXPECT_TRUE(m_form.scanThreadExists());
    EXPECT_FALSE(enabled("ListView_Scan_result"));
    // Neither a scheduled nor an automatic scan starts over a removal.
    m_form.handleCommand(MainFormCommand::kScheduledScan);
    m_form.handleCommand(MainFormCommand::kAutomaticScan);
    // Kind is still Scheduled from scanTools; neither command replaced the running removal with a
    // new scan.
    EXPECT_EQ(flow().kind(), ScanKind::Scheduled);
    waitForEnd();
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kResult);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(caption("Label_Scan_Result_Removed"), QStringLiteral("1 threat removed"));
    EXPECT_TRUE(shown("Label_Scan_Result_Removed") && shown("Label_Scan_Result_Separator"));
    EXPECT_TRUE(enabled("ListView_Scan_result"));
    EXPECT_TRUE(enabled("Button_Scan_Repair")); // rows are left
    // Only the removed row stays checked, as checkExactlyRemoved leaves it.
    EXPECT_EQ(rows()[0].imageIndex, ResultsTableModel::kRemovedImage);
    for (std::size_t i = 0; i < rows().size(); ++i)
        EXPECT_EQ(rows()[i].checked, i == 0) << i;
    // The removal writes a quarantine database and a scan log under the program folder.
    EXPECT_TRUE(QFileInfo::exists(m_paths.programDir + QStringLiteral("/Quarantine Zone/info.db")));
    EXPECT_FALSE(QDir(m_paths.programDir + QStringLiteral("/log/Scan")).isEmpty());

    // Then the rest: the removed row is not tried again; the plural caption.
    m_form.resultsTable().setAllChecked(true);
    // All rows are checked again, but row 0 is already removed and is not tried again; every row
    // ends up removed.
    click("Button_Scan_Repair");
    waitForEnd();
    const int all = int(rows().size());
    EXPECT_EQ(m_form.resultsTable().removedCount(), all);
    EXPECT_EQ(caption("Label_Scan_Result_Removed"), QStringLiteral("%1 threats removed").arg(all));
    EXPECT_FALSE(enabled("Button_Scan_Repair"));

    // Nothing left to remove: Finish asks nothing.
    click("Button_Scan_Result_Cancel");
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kMethod);
}

TEST_F(ScanFlowTest, CommandsForAScanWaitWhileOneRuns)
{
    flow().start(ScanKind::Smart);
    flow().pause();
    // Both commands arrive while a paused scan runs; the kind, the areas and state 2 all stay as
    // they were.
    m_form.handleCommand(MainFormCommand::kScheduledScan);
    m_form.handleCommand(MainFormCommand::kAutomaticScan);
    EXPECT_EQ(flow().kind(), ScanKind::Smart);
    EXPECT_EQ(worker().lastPlan().areasText, kAllAreas);
    EXPECT_EQ(m_form.scanState(), 2);
    flow().stop();
    waitForEnd();

    // With results on screen an automatic scan does not start; a scheduled one does.
    m_form.setScanState(0);
    scanTools();
    ASSERT_GT(m_form.resultsTable().rowCount(), 0);
    // Rows are on the page, so the automatic command starts nothing while the scheduled one starts
    // a scan.
    m_form.handleCommand(MainFormCommand::kAutomaticScan);
    EXPECT_FALSE(m_form.scanThreadExists());
    m_form.handleCommand(MainFormCommand::kScheduledScan);
    EXPECT_TRUE(m_form.scanThreadExists());
    EXPECT_EQ(flow().kind(), ScanKind::Scheduled);
    flow().stop();
    waitForEnd();
}

TEST_F(ScanFlowTest, SaveReportWritesTheChosenFileWithItsExtensionAndOpensIt)
{
    scanTools();
    UrlRecorder opened(QStringLiteral("file"));
    const QString chosen = m_dir.file(QStringLiteral("mine"));
    bool asked = false;
    // Fires inside the save dialog's modal loop. It checks the suffix, the filter, the default
    // name and the overwrite prompt, then enters a name without an extension.
    QTimer::singleShot(100, [chosen, &asked] {
        asked = true;
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("log"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.log (*.log)")});
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_EQ(name->text(), QStringLiteral("Teliq Veridon Report"));
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        name->setText(chosen); // typed without an extension
        QMetaObject::invokeMethod(dialog, "accept");
    });
    trigger("MenuItem_Result_SaveReport");
    ASSERT_TRUE(asked);
    // The dialog's default suffix adds ".log" to the typed name.
    const QString written = chosen + QStringLiteral(".log");
    const QStringList lines = readText(written).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 8);
    EXPECT_EQ(lines.first(), QStringLiteral("Teliq Veridon"));
    // The report has 8 header lines and one line per row. Every line ends in CRLF, so splitting
    // leaves one empty string after the last.
    EXPECT_EQ(lines.size(), 8 + m_form.resultsTable().rowCount() + 1); // last line ends too
    ASSERT_EQ(opened.urls().size(), 1);
    EXPECT_EQ(opened.urls().first().toLocalFile(), written);
}

TEST_F(ScanFlowTest, MoreInformationAndGoToEntryOpenTheRightPlaces)
{
    scanTools();
    UrlRecorder web(QStringLiteral("https"));
    UrlRecorder files(QStringLiteral("file"));
    int fileRow = -1;
    // Keeps the last row whose type is "File"; Go to entry needs a path on disk.
    for (int i = 0; i < int(rows().size()); ++i)
        if (rows()[size_t(i)].record.typeText == QLatin1String("File"))
            fileRow = i;
    ASSERT_GE(fileRow, 0);
    select(fileRow);
    trigger("MenuItem_Result_MoreInformation");
    ASSERT_EQ(web.urls().size(), 1);
    // The web lookup carries the threat name in its "s" query item.
    EXPECT_EQ(QUrlQuery(web.urls().first()).queryItemValue(QStringLiteral("s")),
              rows()[size_t(fileRow)].record.threatName);

    // Without a file manager on the session bus the file's folder is opened.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    trigger("MenuItem_Result_GoToEntry");
    ASSERT_EQ(files.urls().size(), 1);
    EXPECT_EQ(QDir(files.urls().first().toLocalFile()),
              QFileInfo(m_demo.hostPath(rows()[size_t(fileRow)].record.objectText)).dir());
}

} // namespace
