#pragma once

#include "engine/session/ResultsModel.h"
#include "ui/UiTexts.h"

#include <QWidget>

class QStackedWidget;

namespace veridon {
class TLanguage;
}

namespace veridon::ui {

class NavigationBar;
class ProtectPage;
class ResultsTableModel;
class ScanPage;
class StatusPage;
class ToolsPage;

// The main window: a frame around the navigation bar and the four content
// pages, the receiver of every WM_MAINFORM_COMMAND code and text command. The
// pages show and report; the scan workflow acts on the requests this window
// passes on as signals.
class TISMainForm : public QWidget
{
    Q_OBJECT
public:
    enum Page
    {
        kStatusPage = 0,
        kScanPage = 1,
        kProtectPage = 2,
        kToolsPage = 3,
    };

    explicit TISMainForm(QWidget* parent = nullptr);
    ~TISMainForm() override;

    // The loaded language; re-translates the window and its run-time texts.
    void setLanguage(const TLanguage* language);
    const UiTexts& texts() const { return m_texts; }

    // WM_MAINFORM_COMMAND: the code's action; unknown codes are ignored.
    void handleCommand(int code);
    // The same, delivered later by the event loop (PostMessage).
    void postCommand(int code);
    // The text commands of the tray program ("main_exit", "show_main_window" ...).
    void runTextCommand(const QString& command);

    // Page navigation with its confirmations (leaving a running scan or a
    // results page). Returns whether the page is shown.
    bool navigateTo(int page);
    int currentPage() const;
    void bringToFront();
    // The Status page and the scan page's Method sub-page, without asking.
    void showStatusQuietly();
    // The Finish button of the results page.
    void finishResults();
    // The close image's action: hide to the tray, or end the program.
    void closeByUser();
    // A separate scan of `target` asked for by the file manager's context
    // menu: the window comes to the front; during a scan or removal the user
    // is told to ask again later.
    void scanByContextMenu(const QString& target);

    // Scan state of the scan flow (0 nothing on the scan page, 1 running, 2
    // paused, 3 ended, 7 automatic scan running).
    int scanState() const { return m_scanState; }
    void setScanState(int state) { m_scanState = state; }
    // Whether a scan or removal thread exists.
    bool scanThreadExists() const { return m_scanThreadExists; }
    void setScanThreadExists(bool exists) { m_scanThreadExists = exists; }
    void setMinimizeToTray(bool on) { m_minimizeToTray = on; }

    ResultsModel& results() { return m_results; }
    ResultsTableModel& resultsTable() { return *m_resultsTable; }
    StatusPage* statusPage() const { return m_status; }
    ScanPage* scanPage() const { return m_scan; }
    ProtectPage* protectPage() const { return m_protect; }
    ToolsPage* toolsPage() const { return m_tools; }

Q_SIGNALS:
    // A scan of the kind (0 smart ... 5 scheduled); `path` for kind 3 only.
    void scanRequested(int kind, const QString& path);
    // The running scan or removal is to stop.
    void scanStopRequested();
    void scanEnded();
    void removalEnded();
    void settingsReloadRequested();
    void statusRefreshRequested();
    void optionsRequested(int node);
    // The program ends ("main_exit" or "tray_exit").
    void exitRequested(const QString& command);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(int page);
    bool leaveScanPage();
    bool resultsOnScreen() const;
    void exitProgram(const QString& command);

    UiTexts m_texts;
    ResultsModel m_results;
    ResultsTableModel* m_resultsTable;
    NavigationBar* m_navigation;
    QStackedWidget* m_pages;
    StatusPage* m_status;
    ScanPage* m_scan;
    ProtectPage* m_protect;
    ToolsPage* m_tools;
    int m_scanState = 0;
    bool m_scanThreadExists = false;
    bool m_minimizeToTray = false;
};

} // namespace veridon::ui
