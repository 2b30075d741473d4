#include "ui/StatusPage.h"

#include "ui/Icons.h"
#include "ui/ImageNote.h"
#include "ui/LinkLabel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace veridon::ui {
namespace {

// Page-tree nodes of the options dialog the links open.
constexpr int kNodeSetting = 0;
constexpr int kNodeAutoScan = 3;
constexpr int kNodeQuarantine = 4;
constexpr int kNodeUpdate = 6;
constexpr int kNodeProtect = 9;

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
    const auto line = [&](const char* captionName, const char* caption, QLabel* value,
                          QWidget* extra = nullptr) {
        lines->addWidget(namedLabel(captionName, caption, this), row, 0);
        lines->addWidget(value, row, 1);
        if (extra)
            lines->addWidget(extra, row, 2);
        ++row;
    };
    auto* protect = link("Label_State_ProtectState", "ON", this);
    auto* antiMalware = namedLabel("Label_State_AntiMalware", "ON", this);
    auto* dog = link("Label_State_DOGState", "ON", this);
    auto* autoScan = link("Label_State_AutoScan", "ON", this);
    auto* autoUpdate = link("Label_State_AutoUpdate", "ON", this);
    auto* antiVirus = link("Label_State_AntiVirus", "NO ANTIVIRUS", this);
    auto* firewall = link("Label_State_Firewall", "Windows Firewall", this);
    auto* history = link("Label_State_History", "Scan History", this);
    auto* runUpdate = link("Label_State_RunUpdate", "Update Now", this);
    for (QLabel* value :
         std::initializer_list<QLabel*>{protect, antiMalware, dog, autoScan, autoUpdate})
        value->setProperty("state", QStringLiteral("on"));
    line("Label_State_ProtectCaption", "Real-time Protection:", protect);
    line("Label_State_AntiMalwareCaption", "Anti-Malware:", antiMalware);
    line("Label_State_DOGCaption", "DOG Detection:", dog);
    line("Label_State_AutoScanCaption", "Automatic Scan:", autoScan);
    line("Label_State_AutoUpdateCaption", "Automatic Update:", autoUpdate);
    line("Label_State_AntiVirusCaption", "Antivirus:", antiVirus);
    line("Label_State_FirewallCaption", "Firewall:", firewall);
    line("Label_State_LastScanCaption", "Last Scan:", namedLabel("Label_State_LastScan", "-", this),
         history);
    line("Label_State_LastInjectsCaption",
         "Last Detections:", namedLabel("Label_State_LastInjects", "0", this));
    line("Label_State_DefineVersionCaption",
         "Definition Version:", namedLabel("Label_State_DefineVersion", "-", this));
    line("Label_State_LastUpdateCaption",
         "Last Update:", namedLabel("Label_State_LastUpdate", "-", this), runUpdate);
    lines->setColumnStretch(1, 1);
    lines->setRowStretch(row, 1);

    // The security analysis and its findings.
    auto* analysis = new QFrame(this);
    analysis->setObjectName(QStringLiteral("Panel_State_Analysis"));
    analysis->setProperty("tile", true);
    auto* checkNow = new QPushButton(QStringLiteral("Check Now"), analysis);
    checkNow->setObjectName(QStringLiteral("Button_State_CheckNow"));
    auto* progress = new QProgressBar(analysis);
    progress->setObjectName(QStringLiteral("ProgressBar_State_Check"));
    progress->setRange(0, 100);
    progress->hide();
    auto* scanNow = new QFrame(analysis);
    scanNow->setObjectName(QStringLiteral("Panel_State_ScanNow"));
    auto* needScan = link("Label_State_Malware_NeedScan",
                          "Your computer has not been scanned for a long time. Scan Now", scanNow);
    auto* scanNowLayout = new QHBoxLayout(scanNow);
    scanNowLayout->setContentsMargins(0, 0, 0, 0);
    scanNowLayout->addWidget(needScan);
    scanNow->hide();
    auto* holes =
        link("Label_State_SecurityHoles_Vulnerability", "0 security holes found", analysis);
    auto* privacy = link("Label_State_Privacy_NeedClear", "0 privacy problems found", analysis);
    auto* secure = namedLabel("Label_State_PCisSecure", "Your PC is secure.", analysis);
    for (QWidget* finding : {static_cast<QWidget*>(holes), static_cast<QWidget*>(privacy),
                             static_cast<QWidget*>(secure)})
        finding->hide();
    auto* analysisLayout = new QVBoxLayout(analysis);
    auto* analysisCaption =
        namedLabel("Label_State_AnalysisCaption", "Security Analysis", analysis);
    analysisCaption->setProperty("heading", true);
    analysisLayout->addWidget(analysisCaption);
    analysisLayout->addWidget(progress);
    analysisLayout->addWidget(scanNow);
    analysisLayout->addWidget(holes);
    analysisLayout->addWidget(privacy);
    analysisLayout->addWidget(secure);
    analysisLayout->addStretch();
    analysisLayout->addWidget(checkNow, 0, Qt::AlignLeft);

    // Quarantine, update and setting shortcuts.
    auto* additions = new QHBoxLayout;
    struct Addition
    {
        const char* image;
        const char* label;
        const char* icon;
        const char* text;
    };
    const Addition kAdditions[] = {
        {"ImageNote_Quarantine", "Label_Addition_Isolation", "quarantine", "Quarantine"},
        {"ImageNote_Update", "Label_Addition_Update", "update", "Update"},
        {"ImageNote_Setting", "Label_Addition_Setting", "setting", "Setting"},
    };
    QList<std::pair<ImageNote*, LinkLabel*>> additionControls;
    for (const Addition& addition : kAdditions) {
        auto* image = new ImageNote(QLatin1String(addition.image), this);
        image->setImages({Icons::pixmap(QLatin1String(addition.icon), 32)});
        auto* label = link(addition.label, addition.text, this);
        additions->addWidget(image);
        additions->addWidget(label);
        additions->addSpacing(16);
        additionControls.append({image, label});
    }
    additions->addStretch();

    const auto onClick = [this](QObject* control, auto&& action) {
        if (auto* image = qobject_cast<ImageNote*>(control))
            connect(image, &ImageNote::clicked, this, action);
        else if (auto* label = qobject_cast<LinkLabel*>(control))
            connect(label, &LinkLabel::clicked, this, action);
    };
    const auto options = [this](int node) {
        return [this, node] { Q_EMIT optionsRequested(node); };
    };
    const auto companion = [this](const char* program, QStringList arguments = {}) {
        return [this, program, arguments] {
            Q_EMIT companionRequested(QLatin1String(program), arguments);
        };
    };
    onClick(antiVirus, [this] { Q_EMIT securityCenterRequested(); });
    onClick(firewall, [this] { Q_EMIT securityCenterRequested(); });
    onClick(autoScan, options(kNodeAutoScan));
    onClick(autoUpdate, options(kNodeUpdate));
    onClick(dog, options(kNodeProtect));
    onClick(additionControls[0].first, options(kNodeQuarantine));
    onClick(additionControls[0].second, options(kNodeQuarantine));
    onClick(additionControls[2].first, options(kNodeSetting));
    onClick(additionControls[2].second, options(kNodeSetting));
    onClick(additionControls[1].first, companion("ORVELUpdater.exe"));
    onClick(additionControls[1].second, companion("ORVELUpdater.exe"));
    onClick(runUpdate, companion("ORVELUpdater.exe"));
    onClick(history, [this] { Q_EMIT scanHistoryRequested(); });
    onClick(needScan, [this] { Q_EMIT smartScanRequested(); });
    onClick(protect, [this] { Q_EMIT protectPageRequested(); });
    onClick(privacy, companion("E_Tracewipe.exe", {QStringLiteral("/auto")}));
    onClick(holes, companion("B_Gapcheck.exe"));
    connect(checkNow, &QPushButton::clicked, this, &StatusPage::checkNowRequested);

    auto* head = new QHBoxLayout;
    head->addWidget(shield);
    head->addWidget(title, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(lines, 3);
    body->addWidget(analysis, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(head);
    layout->addLayout(body, 1);
    layout->addLayout(additions);
}

} // namespace veridon::ui
