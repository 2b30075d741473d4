/*
 * Builds the status page and fills it in. The constructor lays out a grid of caption and value
 * lines, a security-analysis panel and three shortcuts, and turns clicks into signals (an options
 * node, a companion program, the security center, history, scan, the protection page, check now)
 * for the window to act on. showStatus paints the value lines from a SecurityStatus.
 * beginAnalysis, showAnalysisProgress and showFindings drive the analysis panel in that order,
 * with a timer blinking its image while a check runs. The last findings are kept so showStatus can
 * render their texts again, and the product names are refitted whenever the page is resized.
 */
#include "ui/StatusPage.h"

#include "ui/Icons.h"
#include "ui/ImageNote.h"
#include "ui/LinkLabel.h"
#include "ui/UiTexts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace veridon::ui {
namespace {

// Page-tree nodes of the options dialog the links open.
constexpr int kNodeSetting = 0;
// Positions in the options dialog's page tree; the settings page is node 0.
constexpr int kNodeAutoScan = 3;
constexpr int kNodeQuarantine = 4;
constexpr int kNodeUpdate = 6;
constexpr int kNodeProtect = 9;

// Each blink frame of the running analysis lasts 800 ms.
constexpr int kAnimationFrameMs = 800;
constexpr int kProductPointSize = 9;
constexpr int kProductSmallPointSize = 8;

// Name and text are both taken as Latin-1, so callers pass plain ASCII literals.
QLabel* namedLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QLatin1String(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

LinkLabel* link(const char* name, const char* text, QWidget* parent)
{
    return new LinkLabel(QLatin1String(name), QLatin1String(text), parent);
}

QString cssColour(StatusColour colour)
{
    // The colour is padded to six lowercase hex digits: 0xA000 gives "#00a000".
    return QStringLiteral("#%1").arg(rgbOf(colour), 6, 16, QLatin1Char('0'));
}

// A value line: its text in its colour; the state lines (ON / OFF) in bold.
void paint(QLabel* label, const StatusText& value, bool bold)
{
    label->setText(value.text);
    // Replaces the label's whole style sheet, so a line painted without bold loses any earlier
    // bold.
    label->setStyleSheet(QStringLiteral("color: %1;%2")
                             .arg(cssColour(value.colour),
                                  bold ? QStringLiteral(" font-weight: bold;") : QString()));
}

// A product name: 9 points, 8 when that is too wide, cut with an ellipsis and
// the whole text as the hint when even that is too wide.
void fitProduct(QLabel* label, const StatusText& value)
{
    // The width the label has now; resizeEvent calls this again whenever the page size changes.
    const int room = label->contentsRect().width();
    QFont font = label->font();
    QString shown = value.text;
    int points = kProductPointSize;
    font.setPointSize(points);
    // ">=" also shrinks a text that exactly fills the room. Example: in 120 px, a text 130 px wide
    // at 9 pt and 110 px at 8 pt is shown whole at 8 pt; at 125 px it is cut to fit 120 px.
    if (QFontMetrics(font).horizontalAdvance(shown) >= room) {
        points = kProductSmallPointSize;
        font.setPointSize(points);
        if (QFontMetrics(font).horizontalAdvance(shown) >= room)
            shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, room);
    }
    // The size chosen is applied through the style sheet; the QFont here serves only for
    // measuring.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: bold;")
                             .arg(cssColour(value.colour))
                             .arg(points));
    label->setText(shown);
    // The full text becomes the tool tip only when the shown text was cut.
    label->setToolTip(shown == value.text ? QString() : value.text);
}

} // namespace

StatusPage::StatusPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Page_State"));

    auto* shield = new ImageNote(QStringLiteral("ImageNote_State_Shield"), this);
    shield->setImages({Icons::pixmap(QStringLiteral("status"), 72)});
    auto* title = namedLabel("Label_State_Caption", "Security Status", this);
    title->setProperty("title", true);

    // Caption and value lines; values are links where the value leads somewhere.
    auto* lines = new QGridLayout;
    lines->setHorizontalSpacing(12);
    int row = 0;
    // row is captured by reference, so each call fills the next grid row; an extra widget goes
    // into column 2.
    const auto line = [&](const char* captionName, const char* caption, QLabel* value,
                          QWidget* extra = nullptr) {
        lines->addWidget(namedLabel(captionName, caption, this), row, 0);
        lines->addWidget(value, row, 1);
        if (extra)
            lines->addWidget(extra, row, 2);
        ++row;
    };
    m_protect = link("Label_State_ProtectState", "ON", this);
    m_antiMalware = namedLabel("Label_State_AntiMalware", "ON", this);
    m_dog = link("Label_State_DOGState", "ON", this);
    m_autoScan = link("Label_State_AutoScan", "ON", this);
    m_autoUpdate = link("Label_State_AutoUpdate", "ON", this);
    m_antivirus = link("Label_State_AntiVirus", "NO ANTIVIRUS", this);
    m_firewall = link("Label_State_Firewall", "Windows Firewall", this);
    // Product names are fitted to the room the line has, never widen the page.
    for (QLabel* product : {m_antivirus, m_firewall})
        product->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_lastScan = namedLabel("Label_State_LastScan", "-", this);
    m_lastInjects = namedLabel("Label_State_LastInjects", "0", this);
    m_defineVersion = namedLabel("Label_State_DefineVersion", "-", this);
    m_defineCount = namedLabel("Label_State_DefineCount", "0", this);
    m_lastUpdate = namedLabel("Label_State_LastUpdate", "-", this);
    auto* history = link("Label_State_History", "Scan History", this);
    auto* runUpdate = link("Label_State_RunUpdate", "Update Now", this);
    line("Label_State_ProtectCaption", "Real-time Protection:", m_protect);
    line("Label_State_AntiMalwareCaption", "Anti-Malware:", m_antiMalware);
    line("Label_State_DOGCaption", "DOG Detection:", m_dog);
    line("Label_State_AutoScanCaption", "Automatic Scan:", m_autoScan);
    line("Label_State_AutoUpdateCaption", "Automatic Update:", m_autoUpdate);
    line("Label_State_AntiVirusCaption", "Antivirus:", m_antivirus);
    line("Label_State_FirewallCaption", "Firewall:", m_firewall);
    line("Label_State_LastScanCaption", "Last Scan:", m_lastScan, history);
    line("Label_State_LastInjectsCaption", "Last Detections:", m_lastInjects);
    line("Label_State_DefineVersionCaption", "Definition Version:", m_defineVersion);
    line("Label_State_DefineCountCaption", "Definition Count:", m_defineCount);
    line("Label_State_LastUpdateCaption", "Last Update:", m_lastUpdate, runUpdate);
    // Column 1 takes the spare width, and the stretch below the last row keeps the lines at the
    // top.
    lines->setColumnStretch(1, 1);
    lines->setRowStretch(row, 1);

    // The security analysis and its findings, stacked under the progress bar.
    auto* analysis = new QFrame(this);
    analysis->setObjectName(QStringLiteral("Panel_State_Analysis"));
    analysis->setProperty("tile", true);
    m_analysisImage = new ImageNote(QStringLiteral("ImageNote_State_Analysis"), analysis);
    // setImageIndex picks from this list by position, so this order fixes what each analysis index
    // shows.
    m_analysisImage->setImages({Icons::pixmap(QStringLiteral("attention"), 40),
                                Icons::pixmap(QStringLiteral("analysis"), 40),
                                Icons::pixmap(QStringLiteral("status"), 40),
                                Icons::navigationStrip(QStringLiteral("analysis"), 40)[0]});
    m_analysisImage->setImageIndex(kAnalysisRunning);
    m_animation = new QTimer(this);
    m_animation->setInterval(kAnimationFrameMs);
    // Each tick flips between the running and dim frames; beginAnalysis starts the timer and
    // showFindings stops it.
    connect(m_animation, &QTimer::timeout, this, [this] {
        m_analysisImage->setImageIndex(m_analysisImage->imageIndex() == kAnalysisRunning
                                           ? kAnalysisRunningDim
                                           : kAnalysisRunning);
    });
    m_checkNow = new QPushButton(QStringLiteral("Check Now"), analysis);
    m_checkNow->setObjectName(QStringLiteral("Button_State_CheckNow"));
    m_progress = new QProgressBar(analysis);
    m_progress->setObjectName(QStringLiteral("ProgressBar_State_Check"));
    // A percentage bar, hidden until a check begins.
    m_progress->setRange(0, 100);
    m_progress->hide();
    m_scanNow = new QFrame(analysis);
    m_scanNow->setObjectName(QStringLiteral("Panel_State_ScanNow"));
    auto* needScan =
        link("Label_State_Malware_NeedScan",
             "Your computer has not been scanned for a long time. Scan Now", m_scanNow);
    needScan->setWordWrap(true);
    auto* scanNowLayout = new QHBoxLayout(m_scanNow);
    scanNowLayout->setContentsMargins(0, 0, 0, 0);
    scanNowLayout->addWidget(needScan);
    m_holes = link("Label_State_SecurityHoles_Vulnerability", "0 security holes found", analysis);
    m_holesNotCounted = namedLabel("Label_State_SecurityHoles_NotCounted",
                                   "Security holes were not counted: the security-holes plug-in "
                                   "is not installed.",
                                   analysis);
    m_holesNotCounted->setProperty("path", true);
    m_holesNotCounted->setWordWrap(true);
    m_privacy = link("Label_State_Privacy_NeedClear", "0 privacy problems found", analysis);
    m_secure = namedLabel("Label_State_PCisSecure", "Your PC is secure.", analysis);
    // Every finding starts hidden; beginAnalysis hides them again for each new check.
    for (QWidget* finding :
         {m_scanNow, static_cast<QWidget*>(m_holes), static_cast<QWidget*>(m_holesNotCounted),
          static_cast<QWidget*>(m_privacy), static_cast<QWidget*>(m_secure)})
        finding->hide();
    auto* analysisCaption =
        namedLabel("Label_State_AnalysisCaption", "Security Analysis", analysis);
    analysisCaption->setProperty("heading", true);
    auto* analysisHead = new QHBoxLayout;
    analysisHead->addWidget(m_analysisImage);
    analysisHead->addWidget(analysisCaption, 1);
    auto* analysisLayout = new QVBoxLayout(analysis);
    analysisLayout->addLayout(analysisHead);
    analysisLayout->addWidget(m_progress);
    analysisLayout->addWidget(m_scanNow);
    analysisLayout->addWidget(m_holes);
    analysisLayout->addWidget(m_privacy);
    analysisLayout->addWidget(m_secure);
    // The not-counted note is placed after the secure line, whatever the order of construction.
    analysisLayout->addWidget(m_holesNotCounted);
    analysisLayout->addWidget(m_checkNow, 0, Qt::AlignLeft);
    analysisLayout->addStretch();

    // Quarantine, update and setting shortcuts.
    auto* additions = new QHBoxLayout;
    struct Addition
    {
        const char* image;
        const char* label;
        const char* icon;
        const char* text;
    };
    // The indices 0 Quarantine, 1 Update and 2 Setting are what the connections below rely on.
    const Addition kAdditions[] = {
        {"ImageNote_Quarantine", "Label_Addition_Isolation", "quarantine", "Quarantine"},
        {"ImageNote_Update", "Label_Addition_Update", "update", "Update"},
        {"ImageNote_Setting", "Label_Addition_Setting", "setting", "Setting"},
    };
    QList<std::pair<ImageNote*, LinkLabel*>> additionControls;
    for (const Addition& addition : kAdditions) {
        auto* image = new ImageNote(QLatin1String(addition.image), this);
        image->setImages({Icons::pixmap(QLatin1String(addition.icon), 32)});
        image->setCursor(Qt::PointingHandCursor);
        auto* label = link(addition.label, addition.text, this);
        additions->addWidget(image);
        additions->addWidget(label);
        additions->addSpacing(16);
        // Image and label are kept as a pair so that both get the same action.
        additionControls.append({image, label});
    }
    additions->addStretch();

    // The control's type decides which clicked signal is connected; a control that is neither type
    // is left unconnected without notice.
    const auto onClick = [this](QObject* control, auto&& action) {
        if (auto* image = qobject_cast<ImageNote*>(control))
            connect(image, &ImageNote::clicked, this, action);
        else if (auto* label = qobject_cast<LinkLabel*>(control))
            connect(label, &LinkLabel::clicked, this, action);
    };
    // Each call gives an action that carries its own node by value.
    const auto options = [this](int node) {
        return [this, node] { Q_EMIT optionsRequested(node); };
    };
    // The program name is a string literal, so its pointer stays valid; the arguments are copied
    // into the action.
    const auto companion = [this](const char* program, QStringList arguments = {}) {
        return [this, program, arguments] {
            Q_EMIT companionRequested(QLatin1String(program), arguments);
        };
    };
    onClick(m_antivirus, [this] { Q_EMIT securityCenterRequested(); });
    onClick(m_firewall, [this] { Q_EMIT securityCenterRequested(); });
    onClick(m_autoScan, options(kNodeAutoScan));
    onClick(m_autoUpdate, options(kNodeUpdate));
    onClick(m_dog, options(kNodeProtect));
    onClick(additionControls[0].first, options(kNodeQuarantine));
    onClick(additionControls[0].second, options(kNodeQuarantine));
    onClick(additionControls[2].first, options(kNodeSetting));
    onClick(additionControls[2].second, options(kNodeSetting));
    // The Update image, its label and the Update Now link all ask for the same updater program.
    onClick(additionControls[1].first, companion("ORVELUpdater.exe"));
    onClick(additionControls[1].second, companion("ORVELUpdater.exe"));
    onClick(runUpdate, companion("ORVELUpdater.exe"));
    onClick(history, [this] { Q_EMIT scanHistoryRequested(); });
    onClick(needScan, [this] { Q_EMIT smartScanRequested(); });
    onClick(m_protect, [this] { Q_EMIT protectPageRequested(); });
    onClick(m_privacy, companion("E_Tracewipe.exe", {QStringLiteral("/auto")}));
    onClick(m_holes, companion("B_Gapcheck.exe"));
    // The button's click is passed on unchanged as checkNowRequested.
    connect(m_checkNow, &QPushButton::clicked, this, &StatusPage::checkNowRequested);

    auto* head = new QHBoxLayout;
    head->addWidget(shield);
    head->addWidget(title, 1);
    auto* body = new QHBoxLayout;
    // The lines and the analysis panel share the width 3 to 2.
    body->addLayout(lines, 3);
    body->addWidget(analysis, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(head);
    layout->addLayout(body, 1);
    layout->addLayout(additions);
}

void StatusPage::showStatus(const SecurityStatus& status, const UiTexts& texts)
{
    // A protection state is painted with its line colour.
    const auto state = [](const ProtectionView& view) {
        return StatusText{view.text, view.lineColour};
    };
    paint(m_protect, state(status.fileProtection), true);
    paint(m_antiMalware, status.antiMalware, true);
    paint(m_dog, status.dogDetection, true);
    paint(m_autoScan, status.autoScan, true);
    paint(m_autoUpdate, status.autoUpdate, true);
    m_lastScan->setText(status.lastScan);
    m_lastInjects->setText(status.lastDetections);
    m_defineVersion->setText(status.definitionVersion);
    m_defineCount->setText(status.definitionCount);
    // The last update is the one painted line that is not bold.
    paint(m_lastUpdate, status.lastUpdate, false);
    // Kept so that resizeEvent can fit the product names again.
    m_antivirusText = status.antivirus;
    m_firewallText = status.firewall;
    fitProducts();
    // Finding texts are rendered again only once a check has produced findings.
    if (m_findings)
        showFindingTexts(texts);
}

void StatusPage::fitProducts()
{
    fitProduct(m_antivirus, m_antivirusText);
    fitProduct(m_firewall, m_firewallText);
}

void StatusPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before the first showStatus the product texts are empty and nothing is fitted.
    if (!m_antivirusText.text.isEmpty())
        fitProducts();
}

void StatusPage::beginAnalysis()
{
    // The button stays disabled until showFindings enables it again.
    m_checkNow->setEnabled(false);
    m_progress->setValue(0);
    m_progress->show();
    for (QWidget* finding :
         {m_scanNow, static_cast<QWidget*>(m_holes), static_cast<QWidget*>(m_holesNotCounted),
          static_cast<QWidget*>(m_privacy), static_cast<QWidget*>(m_secure)})
        finding->hide();
    // The image goes back to the running frame, so every check blinks from the same start.
    m_analysisImage->setImageIndex(kAnalysisRunning);
    m_animation->start();
}

void StatusPage::showAnalysisProgress(int percent)
{
    // The bar's range is 0 to 100.
    m_progress->setValue(percent);
}

void StatusPage::showFindings(const CheckFindings& findings, const UiTexts& texts)
{
    // Stored first: showFindingTexts reads m_findings.
    m_findings = findings;
    showFindingTexts(texts);
    // No holes (0) and a plug-in that gave -1 show nothing.
    const bool holes = findings.holes && *findings.holes > 0;
    // Any non-zero count shows the privacy line.
    const bool privacy = findings.privacyProblems != 0;
    const bool anyFinding = findings.scanNeeded || holes || privacy;
    m_scanNow->setVisible(findings.scanNeeded);
    m_holes->setVisible(holes);
    m_privacy->setVisible(privacy);
    // The note follows only whether holes were counted, so it can appear next to "Your PC is
    // secure."
    m_holesNotCounted->setVisible(!findings.holes);
    m_progress->hide();
    m_checkNow->setEnabled(true);
    m_animation->stop();
    // The secure image and line appear only when no finding is shown.
    m_analysisImage->setImageIndex(anyFinding ? kAnalysisAttention : kAnalysisSecure);
    m_secure->setVisible(!anyFinding);
}

void StatusPage::showFindingTexts(const UiTexts& texts)
{
    // After the first check the button reads "Check Again".
    m_checkNow->setText(texts.text("CheckAgain", QStringLiteral("Check Again")));
    // Uncounted holes are written as 0; that line is hidden then anyway.
    m_holes->setText(texts.count("HolesFound", QStringLiteral("%d security holes found"),
                                 m_findings->holes.value_or(0)));
    m_privacy->setText(texts.count("PrivacyFound", QStringLiteral("%d privacy problems found"),
                                   m_findings->privacyProblems));
}

} // namespace veridon::ui
