/*
 * Connects the main window's status, protection and tools pages to the settings, the security
 * checks, the companion programs and a background check. refresh gathers the security status and
 * repaints the pages. changeSetting updates config.ini against its current contents and then
 * refreshes. checkNow runs one TCheckThread whose progress and result are queued back to this
 * object; m_check is non-null only while a check runs. The companion tools are found once, at
 * construction.
 */
#include "ui/WindowStatus.h"

#include "app/ScanReport.h"
#include "app/SecurityStatus.h"
#include "app/TCheckThread.h"
#include "platform/Autostart.h"
#include "platform/ContextMenuEntry.h"
#include "platform/Environment.h"
#include "platform/SecurityCenter.h"
#include "tools/PrivacyAnalysis.h"
#include "ui/ProtectPage.h"
#include "ui/ShellActions.h"
#include "ui/StatusPage.h"
#include "ui/TISMainForm.h"
#include "ui/ToolsPage.h"
#include "ui/WindowTranslator.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace veridon::ui {
namespace {

// Tool icons of any other size are scaled to this side.
constexpr int kToolIconSide = 48;

// The tray program of this system has nothing behind "Advanced Protection
// Against Unknown Threats": it watches no places where Windows programs
// register to start. The panel says so instead of offering a dead switch.
constexpr bool kSystemProtectionAvailable = false;

// The host's own security programs stand in for Windows Security Center's
// window: the antivirus and firewall lines come from them.
const char* const kSecuritySettingsPrograms[] = {"clamtk", "gufw", "firewall-config"};

// Gives a null pixmap for a missing or undecodable icon; ToolsPage shows its default picture for
// those.
QPixmap iconPixmap(const std::optional<PeIcon>& icon)
{
    if (!icon)
        return {};
    const QImage image =
        QImage::fromData(icon->file, icon->format == PeIcon::Format::Png ? "PNG" : "ICO");
    if (image.isNull())
        return {};
    // A 48 x 48 image is kept as it is; others are scaled keeping their aspect ratio, so 32 x 32
    // becomes 48 x 48 and 64 x 32 becomes 48 x 24.
    return QPixmap::fromImage(image.size() == QSize(kToolIconSide, kToolIconSide)
                                  ? image
                                  : image.scaled(kToolIconSide, kToolIconSide, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation));
}

} // namespace

WindowStatus::WindowStatus(TISMainForm& window, Environment& environment, const OwnPaths& paths,
                           TSetting& settings, std::unique_ptr<SecurityCenter> securityCenter,
                           std::unique_ptr<Autostart> autostart,
                           std::unique_ptr<ContextMenuEntry> contextMenu,
                           CompanionPrograms companions)
    : m_window(window), m_environment(environment), m_paths(paths), m_settings(settings),
      m_securityCenter(std::move(securityCenter)), m_autostart(std::move(autostart)),
      m_contextMenu(std::move(contextMenu)), m_companions(std::move(companions))
{
    m_window.setLanguage(&m_settings.language());
    connect(&m_window, &TISMainForm::settingsReloadRequested, this, &WindowStatus::reload);
    connect(&m_window, &TISMainForm::statusRefreshRequested, this, &WindowStatus::refresh);

    StatusPage* status = m_window.statusPage();
    connect(status, &StatusPage::companionRequested, this,
            [this](const QString& program, const QStringList& arguments) {
                m_companions.start(program, arguments);
            });
    connect(status, &StatusPage::scanHistoryRequested, this, &WindowStatus::openScanHistory);
    connect(status, &StatusPage::securityCenterRequested, this, &WindowStatus::openSecurityCenter);
    connect(status, &StatusPage::checkNowRequested, this, &WindowStatus::checkNow);

    ProtectPage* protect = m_window.protectPage();
    connect(protect, &ProtectPage::fileProtectToggleRequested, this,
            [this] { toggleProtection(&TSetting::FileProtectOn); });
    connect(protect, &ProtectPage::systemProtectToggleRequested, this,
            [this] { toggleProtection(&TSetting::SystemProtectOn); });
    connect(protect, &ProtectPage::protectLevelRequested, this, [this](const QString& level) {
        changeSetting([level](TSetting& s) { s.ProtectLevel = level; });
    });

    connect(m_window.toolsPage(), &ToolsPage::toolRequested, this, [this](int slot) {
        // The slot index is checked against the tools found, because the page has nine slots; the
        // program is started by file name only.
        if (slot >= 0 && std::size_t(slot) < m_tools.size())
            m_companions.start(QFileInfo(m_tools[std::size_t(slot)].path).fileName());
    });
    fillTools();
}

WindowStatus::~WindowStatus()
{
    // The analysis posts to this object until it ends.
    m_check.reset();
}

void WindowStatus::refresh()
{
    // The tray notice callback turns notices met during the refresh into the trayNotice signal.
    const SecurityStatus status =
        refreshStatus(m_settings, {*m_securityCenter, m_environment.registry(), m_autostart.get(),
                                   [this](const QString& notice) { Q_EMIT trayNotice(notice); },
                                   m_contextMenu.get()});
    translateAll(m_settings.language());
    m_window.statusPage()->showStatus(status, m_window.texts());
    ProtectPage* protect = m_window.protectPage();
    protect->showFileProtection(status.fileProtection);
    // kSystemProtectionAvailable is false, so the panel always gets nullopt here.
    protect->showSystemProtection(kSystemProtectionAvailable
                                      ? std::optional<ProtectionView>(status.systemProtection)
                                      : std::nullopt);
    protect->showProtectLevel(m_settings.ProtectLevel);
    // The stored alpha runs from 0 to 255, so 204 gives an opacity of 0.8; with no value the
    // window is opaque.
    m_window.setWindowOpacity(status.alpha ? *status.alpha / 255.0 : 1.0);
    m_window.setMinimizeToTray(m_settings.MinimizeToTray);
}

void WindowStatus::reload()
{
    // Re-reads the settings file first, picking up what the tray program wrote.
    m_settings.Load();
    refresh();
}

void WindowStatus::changeSetting(const std::function<void(TSetting&)>& change)
{
    // Against what config.ini holds now: the tray program writes it too.
    m_settings.update(change);
    refresh();
}

void WindowStatus::toggleProtection(bool TSetting::*field)
{
    // Flips the named bool member, for example FileProtectOn from true to false, through the same
    // update-and-refresh path.
    changeSetting([field](TSetting& s) { s.*field = !(s.*field); });
}

void WindowStatus::fillTools()
{
    m_tools = findCompanionTools(m_paths.programDir);
    QList<ToolSlot> slots;
    for (const CompanionTool& tool : m_tools)
        slots.append({tool.path, tool.description, iconPixmap(tool.icon)});
    m_window.toolsPage()->showTools(slots);
}

void WindowStatus::checkNow()
{
    // One check at a time; a request while one runs is ignored.
    if (m_check)
        return;
    m_window.statusPage()->beginAnalysis();
    // The lambda runs on the check thread: it holds the environment by reference and its own copy
    // of the data folder.
    const Environment& environment = m_environment;
    const QString dataDir = m_paths.dataDir;
    m_check = std::make_unique<TCheckThread>(
        m_settings.LastScan, m_paths.programDir,
        [&environment, dataDir] { return privacyProblemCount(environment, dataDir); });
    // The thread never waits for the window: its steps are posted, and
    // dropped should this object go first.
    m_check->start(
        {[this](int percent) {
             // Posted with this object as context, so it runs on this object's thread and is
             // dropped if the object is gone.
             QMetaObject::invokeMethod(
                 this, [this, percent] { m_window.statusPage()->showAnalysisProgress(percent); },
                 Qt::QueuedConnection);
         },
         [this](const CheckFindings& findings) {
             QMetaObject::invokeMethod(
                 this, [this, findings] { checkFinished(findings); }, Qt::QueuedConnection);
         }});
}

void WindowStatus::checkFinished(const CheckFindings& findings)
{
    // Cleared first, so a new check may start once the findings are shown.
    m_check.reset();
    m_window.statusPage()->showFindings(findings, m_window.texts());
}

void WindowStatus::openScanHistory()
{
    const QString folder = scanLogFolder(m_paths.stateFolder());
    // Created first, so the desktop opens an existing folder even before any scan log was written.
    QDir().mkpath(folder);
    openWithDesktop(QUrl::fromLocalFile(folder));
}

void WindowStatus::openSecurityCenter()
{
    // The first program found, in list order, is started detached; when none is found, nothing
    // happens.
    for (const char* program : kSecuritySettingsPrograms) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(program));
        if (!found.isEmpty()) {
            QProcess::startDetached(found, {});
            return;
        }
    }
}

} // namespace veridon::ui
