/*
 * Builds the main window: a header band, the navigation bar and a stack of the Status, Scan,
 * Protect and Tools pages. It also routes page clicks, numeric command codes and text commands.
 * The window itself only navigates, shows or hides itself and ends the event loop; scans, stops,
 * option pages and setting reloads leave as signals for the owner to carry out. The scan state and
 * whether a scan thread exists are flags set from outside. They decide whether a requested scan
 * may start and whether leaving the Scan page or closing must ask first. Leaving a Scan page that
 * is not on its Method sub-page always goes through leaveScanPage.
 */
#include "ui/TISMainForm.h"

#include "app/TrayLink.h"
#include "engine/session/ScanHost.h"
#include "platform/SingleInstance.h"
#include "ui/Confirm.h"
#include "ui/Icons.h"
#include "ui/MainFormCommand.h"
#include "ui/NavigationBar.h"
#include "ui/ProtectPage.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanMethodView.h"
#include "ui/ScanPage.h"
#include "ui/ScanProcessView.h"
#include "ui/ScanResultView.h"
#include "ui/StatusPage.h"
#include "ui/ToolsPage.h"
#include "ui/WindowTranslator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QStackedWidget>

namespace veridon::ui {
namespace {

// Scan kinds this window requests itself: a context-menu scan of one path, and the automatic and
// scheduled scans started by command codes.
constexpr int kScanKindSeparate = 3;
constexpr int kScanKindAutomatic = 4;
constexpr int kScanKindScheduled = 5;
// The options dialog's Auto Scan node, where the schedule line leads.
constexpr int kOptionsNodeAutoScan = 3;

// The object names let the style sheet style the band, and WA_StyledBackground makes a plain
// QWidget paint the sheet's background.
QWidget* headerBand(QWidget* parent)
{
    auto* band = new QWidget(parent);
    band->setObjectName(QStringLiteral("Panel_Header"));
    band->setAttribute(Qt::WA_StyledBackground);
    auto* logo = new QLabel(band);
    logo->setObjectName(QStringLiteral("Image_Header_Logo"));
    logo->setPixmap(Icons::pixmap(QStringLiteral("logo"), 40));
    auto* name = new QLabel(QStringLiteral("Teliq Veridon"), band);
    name->setObjectName(QStringLiteral("Label_Header_Product"));
    auto* motto = new QLabel(QStringLiteral("Anti-Spyware"), band);
    motto->setObjectName(QStringLiteral("Label_Header_Motto"));
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(logo);
    layout->addWidget(name);
    // The motto takes the remaining width, so the logo and name stay packed at the left.
    layout->addWidget(motto, 1, Qt::AlignBottom);
    return band;
}

} // namespace

// m_results is declared before m_resultsTable, so it is already constructed when the table model
// is given it; the pages start without a parent and are reparented when added to the stack.
TISMainForm::TISMainForm(QWidget* parent)
    : QWidget(parent), m_resultsTable(new ResultsTableModel(m_results, this)),
      m_navigation(new NavigationBar(this)), m_pages(new QStackedWidget(this)),
      m_status(new StatusPage), m_scan(new ScanPage(*m_resultsTable)), m_protect(new ProtectPage),
      m_tools(new ToolsPage)
{
    setObjectName(QStringLiteral("ISMainForm"));
    setWindowTitle(QStringLiteral("Teliq Veridon"));
    setWindowIcon(Icons::icon(QStringLiteral("logo")));
    setMinimumSize(860, 580);

    m_pages->setObjectName(QStringLiteral("PageControl_Main"));
    // Insertion order is the page index (the navigation images' tags).
    m_pages->addWidget(m_status);
    m_pages->addWidget(m_scan);
    m_pages->addWidget(m_protect);
    m_pages->addWidget(m_tools);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("Panel_Content"));
    content->setAttribute(Qt::WA_StyledBackground);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 16, 20, 16);
    contentLayout->addWidget(m_pages);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(m_navigation);
    // Stretch 1 gives all spare width to the content, so the navigation bar keeps its own width.
    body->addWidget(content, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerBand(this));
    layout->addLayout(body, 1);

    connect(m_navigation, &NavigationBar::pageRequested, this, &TISMainForm::navigateTo);
    connect(m_status, &StatusPage::protectPageRequested, this,
            [this] { navigateTo(kProtectPage); });
    // The smart-scan request is emitted with an empty path once the Scan page has been asked for.
    connect(m_status, &StatusPage::smartScanRequested, this, [this] {
        navigateTo(kScanPage);
        Q_EMIT scanRequested(ScanMethodView::kSmart, {});
    });
    connect(m_status, &StatusPage::optionsRequested, this, &TISMainForm::optionsRequested);
    connect(m_scan->methodView(), &ScanMethodView::scheduleSettingRequested, this,
            [this] { Q_EMIT optionsRequested(kOptionsNodeAutoScan); });
    connect(m_scan->methodView(), &ScanMethodView::scanRequested, this,
            [this](int kind) { Q_EMIT scanRequested(kind, {}); });
    connect(m_scan->resultView(), &ScanResultView::finishRequested, this,
            &TISMainForm::finishResults);

    // Not navigateTo: the stack already shows index 0, so navigateTo would return at once and
    // leave the navigation bar without a selection.
    showPage(kStatusPage);
}

// Without this, the QWidget base destructor would delete the children only after the member
// m_results had been destroyed.
TISMainForm::~TISMainForm()
{
    // The pages go while the rows their list shows still exist.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TISMainForm::setLanguage(const TLanguage* language)
{
    // The run-time texts take the language even when it is null; only a non-null language
    // re-translates the window's own texts.
    m_texts.setLanguage(language);
    if (language)
        translateWindow(*this, *language);
}

void TISMainForm::handleCommand(int code)
{
    switch (code) {
    case ScanCommand::kScanEnded:
        Q_EMIT scanEnded();
        break;
    case ScanCommand::kRemovalEnded:
        Q_EMIT removalEnded();
        break;
    case ScanCommand::kFirstDetection:
        m_scan->processView()->markInfected();
        break;
    case MainFormCommand::kMainExit:
        runTextCommand(QStringLiteral("main_exit"));
        break;
    case MainFormCommand::kReloadSettings:
        Q_EMIT settingsReloadRequested();
        break;
    case MainFormCommand::kBringToFront:
        // Bringing the window forward is always followed by a status refresh request, so the
        // Status page is current when seen.
        bringToFront();
        Q_EMIT statusRefreshRequested();
        break;
    case MainFormCommand::kScheduledScan:
        // A scheduled scan that arrives while a scan or removal thread exists is dropped, not
        // queued.
        if (!m_scanThreadExists)
            Q_EMIT scanRequested(kScanKindScheduled, {});
        break;
    case MainFormCommand::kAutomaticScan:
        // The user looking at detections is never interrupted.
        if (!m_scanThreadExists && !resultsOnScreen())
            Q_EMIT scanRequested(kScanKindAutomatic, {});
        break;
    default: // 3 (area start) and anything unknown
        break;
    }
}

void TISMainForm::postCommand(int code)
{
    QMetaObject::invokeMethod(
        this, [this, code] { handleCommand(code); }, Qt::QueuedConnection);
}

void TISMainForm::runTextCommand(const QString& command)
{
    // Text commands other than those below are ignored. The commands that show a page first run
    // show_main_window recursively.
    if (command == QLatin1String("setting_changed")) {
        Q_EMIT settingsReloadRequested();
    } else if (command == QLatin1String("tray_exit") || command == QLatin1String("main_exit")) {
        exitProgram(command);
    } else if (command == QLatin1String("scan_computer")) {
        runTextCommand(QStringLiteral("show_main_window"));
        if (!m_scanThreadExists)
            navigateTo(kScanPage);
    } else if (command == QLatin1String("show_setting")) {
        runTextCommand(QStringLiteral("show_main_window"));
        // In the flat node order of TManageForm's tree, node 0 is Setting and node 8 is Network.
        Q_EMIT optionsRequested(0);
    } else if (command == QLatin1String("proxy_setting")) {
        runTextCommand(QStringLiteral("show_main_window"));
        Q_EMIT optionsRequested(8);
    } else if (command == QLatin1String("show_main_window")) {
        bringToFront();
    }
}

int TISMainForm::currentPage() const
{
    return m_pages->currentIndex();
}

// Out-of-range pages and the current page return whether that page is already shown: from Status,
// navigateTo(5) gives false and navigateTo(0) gives true without redrawing. Only a Scan page away
// from its Method sub-page can refuse to be left.
bool TISMainForm::navigateTo(int page)
{
    if (page < kStatusPage || page > kToolsPage || page == currentPage())
        return page == currentPage();
    if (currentPage() == kScanPage && m_scan->subPage() != ScanPage::kMethod && !leaveScanPage())
        return false;
    showPage(page);
    return true;
}

// On the Process sub-page the user is always asked. Elsewhere the user is asked only when rows
// exist and at least one is not removed. After consent, any scan or removal thread is asked to
// stop, the scan state returns to 0 (nothing on the scan page) and Method is shown.
bool TISMainForm::leaveScanPage()
{
    if (m_scan->subPage() == ScanPage::kProcess) {
        if (!confirm(
                this, windowTitle(),
                m_texts.text("StopAndLeave",
                             QStringLiteral("Are you sure you want to stop and leave scanning?"))))
            return false;
        if (m_scanThreadExists)
            Q_EMIT scanStopRequested();
    } else {
        if (m_resultsTable->rowCount() > 0 && m_resultsTable->anyNotRemoved() &&
            !confirm(
                this, windowTitle(),
                m_texts.text("LeaveReport",
                             QStringLiteral("Are you sure you want to leave the reports page?"))))
            return false;
        if (m_scanThreadExists)
            Q_EMIT scanStopRequested();
    }
    m_scanState = 0;
    m_scan->showSubPage(ScanPage::kMethod);
    return true;
}

// No confirmation here. Showing the Scan page re-applies its current sub-page.
void TISMainForm::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    m_navigation->select(page);
    if (page == kScanPage)
        m_scan->showSubPage(m_scan->subPage());
}

// Used to hold back automatic scans while detections are listed.
bool TISMainForm::resultsOnScreen() const
{
    return currentPage() == kScanPage && m_scan->subPage() == ScanPage::kResult &&
           m_resultsTable->rowCount() > 0;
}

// Asks only when rows exist and none was removed. Going back to Method switches the result view
// out of its removing state and disables saving the report.
void TISMainForm::finishResults()
{
    if (m_resultsTable->removedCount() == 0 && m_resultsTable->rowCount() > 0 &&
        !confirm(this, windowTitle(),
                 m_texts.text("NotRemoveLeave",
                              QStringLiteral("You do not remove any threats.Are you sure you want "
                                             "to leave the reports page?"))))
        return;
    ScanResultView* result = m_scan->resultView();
    m_scan->showSubPage(ScanPage::kMethod);
    result->setRemoving(false);
    result->setSaveReportEnabled(false);
}

void TISMainForm::showStatusQuietly()
{
    m_scan->showSubPage(ScanPage::kMethod);
    showPage(kStatusPage);
}

// A minimised window is restored; a hidden one is shown. Either way it is raised and activated.
void TISMainForm::bringToFront()
{
    if (isVisible()) {
        if (isMinimized())
            showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void TISMainForm::closeByUser()
{
    // m_minimizeToTray takes precedence over a running scan: the scan is neither stopped nor
    // confirmed.
    if (m_minimizeToTray) {
        // Hidden without a tray program, the window could only come back by a
        // new start: minimise it instead.
        if (instanceRuns(TrayNames::kProgram))
            hide();
        else
            showMinimized();
        return;
    }
    // Without a scan or removal thread the program ends without asking.
    if (m_scanThreadExists) {
        if (!confirm(this, windowTitle(),
                     m_texts.text("CloseApplication",
                                  QStringLiteral("Do you really want to close the application?"))))
            return;
        Q_EMIT scanStopRequested();
    }
    runTextCommand(QStringLiteral("main_exit"));
}

void TISMainForm::scanByContextMenu(const QString& target)
{
    // Posted, so the window comes forward from the event loop rather than within this call; the
    // handled command also requests a status refresh.
    postCommand(MainFormCommand::kBringToFront);
    if (m_scanThreadExists) {
        inform(this, windowTitle(),
               m_texts.text(
                   "ScanAfterFinish",
                   QStringLiteral("Please scan by right click after current scan finished!")));
        return;
    }
    Q_EMIT scanRequested(kScanKindSeparate, target);
}

void TISMainForm::exitProgram(const QString& command)
{
    // Receivers of exitRequested are told before the event loop is asked to end.
    Q_EMIT exitRequested(command);
    // Not quit(): that first asks every window to close, and this window
    // refuses the request (it hides or minimises instead), so a visible
    // window would keep the program running.
    QApplication::exit(0);
}

void TISMainForm::closeEvent(QCloseEvent* event)
{
    // The system's close request never closes the window by itself.
    event->ignore();
    // Routed through closeByUser, so the title-bar close behaves exactly like the close image.
    closeByUser();
}

} // namespace veridon::ui
