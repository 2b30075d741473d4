/*
 * Drives the main window's navigation in GoogleTest cases, each on a fresh TISMainForm that the
 * fixture builds and shows. Controls are found by object name and clicked with QTest, so the
 * form's own click handling runs. MessageBoxAnswer objects answer the confirmation boxes that
 * leaving a scan or the results page raises, and QSignalSpy records the stop, scan and exit
 * signals the form emits. Scan state is put in place through the form's setters rather than by
 * running a scan, so each case starts from exactly the page, sub-page and thread state it needs.
 * The tray cases point XDG_RUNTIME_DIR at a temporary folder, which decides whether a tray
 * program's lock is found.
 */
#include "MessageBoxAnswer.h"
#include "app/TrayLink.h"
#include "platform/SingleInstance.h"
#include "support/QtPrinting.h"
#include "support/TempDir.h"
#include "ui/ImageNote.h"
#include "ui/LinkLabel.h"
#include "ui/MainFormCommand.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanPage.h"
#include "ui/TISMainForm.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using namespace veridon::test;
using namespace veridon::ui;

namespace {

// Builds a record whose only varying field is the object path; callers pass a different path for
// each row they add.
TDetectionRecord detection(const QString& object)
{
    return TDetectionRecord{QStringLiteral("Trojan.Test"),
                            QStringLiteral("File"),
                            object,
                            {},
                            QStringLiteral("9-1"),
                            2};
}

// Each test gets its own form, constructed with the fixture object, so no page or scan state
// carries over between tests.
class NavigationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_form.show();
        // The ASSERT ends the test at once if the window never appears, so no click is sent to a
        // window that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    }

    // Looks a control up by object name among all the form's descendants. A missing name is
    // recorded as a non-fatal failure that carries the name, and null is returned to the caller.
    template <typename T> T* control(const char* name)
    {
        T* found = m_form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A real left click at the widget's centre, so the same handlers run as for a user,
    // confirmation boxes included.
    void click(const char* name) { QTest::mouseClick(control<QWidget>(name), Qt::LeftButton); }

    // A scan page showing the given sub-page, as the scan flow leaves it.
    void onScanPage(ScanPage::SubPage subPage, int state)
    {
        // Order matters: the click switches to the scan page, which opens on kMethod, and only
        // then are the sub-page and state overwritten to mimic a scan left at that point.
        click("ImageNote_Control_Scan");
        m_form.scanPage()->showSubPage(subPage);
        m_form.setScanState(state);
    }

    TISMainForm m_form;
};

TEST_F(NavigationTest, ImagesAndLabelsSelectTheirPageAndMarkIt)
{
    // The form starts on the status page; each image or label then selects its own page.
    EXPECT_EQ(m_form.currentPage(), TISMainForm::kStatusPage);
    click("Label_Control_Protect");
    EXPECT_EQ(m_form.currentPage(), TISMainForm::kProtectPage);
    click("ImageNote_Control_Tools");
    EXPECT_EQ(m_form.currentPage(), TISMainForm::kToolsPage);
    click("ImageNote_Control_Scan");
    EXPECT_EQ(m_form.currentPage(), TISMainForm::kScanPage);
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kMethod);

    // Once Scan is current, its image shows index 2 while the status image is back at 0; the
    // current page's label is white and the others are the grey given here.
    EXPECT_EQ(control<ImageNote>("ImageNote_Control_Scan")->imageIndex(), 2);
    EXPECT_EQ(control<ImageNote>("ImageNote_Control_State")->imageIndex(), 0);
    EXPECT_EQ(control<QLabel>("Label_Control_Scan")->palette().color(QPalette::WindowText),
              QColor(Qt::white));
    EXPECT_EQ(control<QLabel>("Label_Control_Tools")->palette().color(QPalette::WindowText),
              QColor(0x6E, 0x6D, 0x6B));
}

TEST_F(NavigationTest, LeavingARunningScanAsksAndCancelKeepsEverything)
{
    // A scan in progress: the process sub-page, state 1 and a live scan thread, which together
    // make leaving ask first.
    onScanPage(ScanPage::kProcess, 1);
    m_form.setScanThreadExists(true);
    QSignalSpy stops(&m_form, &TISMainForm::scanStopRequested);
    {
        // The answer starts polling when it is built, so it must exist before the click that opens
        // the box; the checks right after the click rely on the box having been answered by then.
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        click("ImageNote_Control_State");
        EXPECT_TRUE(cancel.asked());
        EXPECT_EQ(cancel.text(), "Are you sure you want to stop and leave scanning?");
        EXPECT_EQ(cancel.title(), "Teliq Veridon");
    }
    // Cancel leaves page, sub-page and state untouched, and no stop is requested.
    EXPECT_EQ(m_form.currentPage(), TISMainForm::kScanPage);
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kProcess);
    EXPECT_EQ(m_form.scanState(), 1);
    EXPECT_EQ(stops.count(), 0);

    {
        // The label next to the status image asks the same question; Ok leaves the page, resets
        // the state to 0 and emits exactly one scanStopRequested.
        MessageBoxAnswer ok(QMessageBox::Ok);
        click("Label_Control_State");
        EXPECT_TRUE(ok.asked());
    }
    EXPECT_EQ(m_form.currentPage(), TISMainForm::kStatusPage);
    EXPECT_EQ(m_form.scanState(), 0);
    EXPECT_EQ(stops.count(), 1);
    // Coming back shows the scan methods, not the abandoned scan.
    click("ImageNote_Control_Scan");
    // The scan page's sub-page was reset on the way out, not when it is shown again.
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kMethod);
}

// Table-driven: the same form is reused for each case, so each pass clears the table and rebuilds
// its rows.
TEST_F(NavigationTest, LeavingResultsAsksOnlyWhileADetectionIsNotRemoved)
{
    struct Case
    {
        const char* name;
        // Going by the case names, 0 marks a row whose detection was removed and 2 one still
        // present.
        QList<int> imageIndexes; // rows of the list
        bool asks;
    };
    const Case cases[] = {
        {"empty list", {}, false},
        {"everything removed", {0, 0}, false},
        {"one left", {0, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_form.resultsTable().clear();
        int n = 0;
        for (const int image : c.imageIndexes) {
            ASSERT_TRUE(m_form.resultsTable().addDetection(
                detection(QStringLiteral("C:\\%1\\%2.exe").arg(QLatin1String(c.name)).arg(n))));
            // Writes the image index straight into the model's row; n is the index of the row just
            // added, since the table was cleared and rows are added in order.
            m_form.results().rows()[size_t(n++)].imageIndex = image;
        }
        // State 3 on the result sub-page is how the scan flow leaves a finished scan.
        onScanPage(ScanPage::kResult, 3);
        {
            MessageBoxAnswer cancel(QMessageBox::Cancel);
            click("ImageNote_Control_Protect");
            // Only the case with a row still present asks; empty and fully removed lists leave
            // silently.
            EXPECT_EQ(cancel.asked(), c.asks);
            if (c.asks) {
                EXPECT_EQ(cancel.text(), "Are you sure you want to leave the reports page?");
            }
        }
        EXPECT_EQ(m_form.currentPage(),
                  c.asks ? TISMainForm::kScanPage : TISMainForm::kProtectPage);
        // Cancel keeps the finished state 3; leaving, asked or not, resets it to 0.
        EXPECT_EQ(m_form.scanState(), c.asks ? 3 : 0);
        if (c.asks) {
            // After Cancel the form is still on the results page; answering Ok here leaves it, so
            // the next case starts from the Protect page like the others.
            MessageBoxAnswer ok(QMessageBox::Ok);
            click("ImageNote_Control_Protect");
            EXPECT_EQ(m_form.currentPage(), TISMainForm::kProtectPage);
        }
    }
}

TEST_F(NavigationTest, FinishAsksWhenNothingWasRemoved)
{
    m_form.resultsTable().addDetection(detection(QStringLiteral("C:\\a.exe")));
    onScanPage(ScanPage::kResult, 3);
    {
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        // The expected text is compared verbatim, including the missing space after the first full
        // stop.
        click("Button_Scan_Result_Cancel");
        EXPECT_EQ(cancel.text(), "You do not remove any threats.Are you sure you want to leave "
                                 "the reports page?");
    }
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kResult);

    // Marking the only row as removed is what stops the question.
    m_form.results().rows()[0].imageIndex = ResultsTableModel::kRemovedImage;
    // This answer never finds a box; its timer belongs to the object and ends with it when the
    // test finishes.
    MessageBoxAnswer unasked(QMessageBox::Cancel);
    click("Button_Scan_Result_Cancel");
    EXPECT_FALSE(unasked.asked());
    EXPECT_EQ(m_form.scanPage()->subPage(), ScanPage::kMethod);
    // The list keeps its rows until the next scan.
    EXPECT_EQ(m_form.resultsTable().rowCount(), 1);
}

TEST_F(NavigationTest, ScheduledAndAutomaticScansStartOnlyWhenNoScanRuns)
{
    QSignalSpy requests(&m_form, &TISMainForm::scanRequested);
    m_form.setScanThreadExists(true);
    // While a scan thread exists, neither command emits scanRequested.
    m_form.handleCommand(MainFormCommand::kScheduledScan);
    m_form.handleCommand(MainFormCommand::kAutomaticScan);
    EXPECT_EQ(requests.count(), 0);

    m_form.setScanThreadExists(false);
    m_form.handleCommand(MainFormCommand::kScheduledScan);
    ASSERT_EQ(requests.count(), 1);
    // A scheduled scan is requested with argument 5; the automatic one below uses 4.
    EXPECT_EQ(requests.takeFirst().at(0).toInt(), 5);

    // Detections on screen are never swept away by an automatic scan.
    m_form.resultsTable().addDetection(detection(QStringLiteral("C:\\a.exe")));
    // A finished scan whose results are on screen blocks the automatic scan; leaving the result
    // sub-page lets it start.
    onScanPage(ScanPage::kResult, 3);
    m_form.handleCommand(MainFormCommand::kAutomaticScan);
    EXPECT_EQ(requests.count(), 0);
    m_form.scanPage()->showSubPage(ScanPage::kMethod);
    m_form.handleCommand(MainFormCommand::kAutomaticScan);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.takeFirst().at(0).toInt(), 4);

    // Unknown codes and the area notice change nothing.
    m_form.handleCommand(3);
    m_form.handleCommand(999);
    EXPECT_EQ(requests.count(), 0);
}

TEST_F(NavigationTest, PostedCommandsArriveThroughTheEventLoop)
{
    m_form.hide();
    // postCommand queues the command instead of calling it, so the form is still hidden on return;
    // QTRY_VERIFY_WITH_TIMEOUT spins the event loop for up to 5000 ms until it is delivered.
    m_form.postCommand(MainFormCommand::kBringToFront);
    EXPECT_FALSE(m_form.isVisible()); // not yet: posted, not sent
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isVisible(), 5000);
}

TEST_F(NavigationTest, TheFirstDetectionTurnsTheInfectedCounterRed)
{
    auto* counter = control<QLabel>("Label_Scan_Infected");
    // Command 2 makes the infected counter red and bold.
    m_form.handleCommand(2);
    EXPECT_EQ(counter->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    EXPECT_TRUE(counter->font().bold());
}

TEST_F(NavigationTest, ClosingAsksDuringAScanAndEndsTheProgramOnOk)
{
    QSignalSpy exits(&m_form, &TISMainForm::exitRequested);
    m_form.setScanThreadExists(true);
    {
        MessageBoxAnswer cancel(QMessageBox::Cancel);
        // close() goes through the form's close handling, which asks while a scan thread exists.
        m_form.close();
        EXPECT_EQ(cancel.text(), "Do you really want to close the application?");
    }
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_EQ(exits.count(), 0);
    {
        MessageBoxAnswer ok(QMessageBox::Ok);
        m_form.close();
    }
    ASSERT_EQ(exits.count(), 1);
    // The exit request carries the string "main_exit" as its first argument.
    EXPECT_EQ(exits.takeFirst().at(0).toString(), "main_exit");
}

TEST_F(NavigationTest, MinimizeToTrayWithoutATrayProgramMinimisesInstead)
{
    // A fresh, empty runtime folder, so no tray program's lock can be found.
    TempDir runtime; // no tray program holds its lock here
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QSignalSpy exits(&m_form, &TISMainForm::exitRequested);
    m_form.setMinimizeToTray(true);
    m_form.setScanThreadExists(true); // the scan goes on: nothing is asked
    m_form.close();
    EXPECT_EQ(exits.count(), 0);
    // Waiting on either outcome keeps a hidden window from timing out the wait, so the next check
    // reports which of the two happened.
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isMinimized() || !m_form.isVisible(), 2000);
    EXPECT_TRUE(m_form.isMinimized());
}

TEST_F(NavigationTest, MinimizeToTrayWithATrayProgramHidesTheWindow)
{
    TempDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Claiming the tray program's single-instance lock first makes the form find a tray program
    // running.
    const auto tray = createSingleInstance(TrayNames::kProgram);
    // Claim::First confirms that no other holder of the lock exists in this folder.
    ASSERT_EQ(tray->claim(), SingleInstance::Claim::First);
    QSignalSpy exits(&m_form, &TISMainForm::exitRequested);
    m_form.setMinimizeToTray(true);
    m_form.setScanThreadExists(true); // hidden even during a scan, which goes on
    m_form.close();
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(exits.count(), 0);

    // Off: the close button ends the program, tray program or not.
    m_form.show();
    m_form.setMinimizeToTray(false);
    m_form.setScanThreadExists(false);
    m_form.close();
    ASSERT_EQ(exits.count(), 1);
    EXPECT_EQ(exits.takeFirst().at(0).toString(), "main_exit");
}

} // namespace
