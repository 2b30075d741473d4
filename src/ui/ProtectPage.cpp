/*
 * Builds the Protect page: two clickable switch panels, a High/Low radio pair with its
 * explanation, and a label for the last scanned file. The show methods only display the state
 * passed to them. User actions leave as signals: panel clicks through the event filter, level
 * choices through the radio buttons. Each panel's children are named from a role string, and the
 * helpers find them again by rebuilding those names from the panel's object name, so switchPanel
 * and part must use the same prefixes. Style sheet rules follow the dynamic properties "off" and
 * "unavailable", which setPanelState re-polishes.
 */
#include "ui/ProtectPage.h"

#include "app/SecurityStatus.h"
#include "ui/Icons.h"
#include "ui/ImageNote.h"
#include "ui/LabelNote.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>

namespace veridon::ui {
namespace {

// A ProtectionView.backgroundImage equal to this value sets the panel's "off" property.
constexpr int kBackgroundOff = 2;
// Selects the third image set in switchPanel, the first frame of the navigation strip.
constexpr int kImageUnavailable = 2;

// Concatenates the prefix, role and suffix; e.g. ("Label_Protect_", "FileProtect", "_State") gives
// "Label_Protect_FileProtect_State".
QString controlName(const char* kind, const QString& role, const char* suffix = "")
{
    return QLatin1String(kind) + role + QLatin1String(suffix);
}

// A switch panel; `note` (optional) goes under the introduction.
QFrame* switchPanel(const QString& role, const char* title, const char* introduction,
                    QWidget* parent, QWidget* note = nullptr)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(controlName("Panel_Protect_", role));
    // A dynamic property that style sheet rules can select switch panels by.
    panel->setProperty("switch", true);
    panel->setCursor(Qt::PointingHandCursor);
    auto* image = new ImageNote(controlName("ImageNote_Protect_", role), panel);
    // The order matters: setImageIndex values index into this list, and kImageUnavailable picks
    // the third entry.
    image->setImages({Icons::pixmap(QStringLiteral("protect"), 40),
                      Icons::pixmap(QStringLiteral("protect-off"), 40),
                      Icons::navigationStrip(QStringLiteral("protect"), 40)[0]});
    auto* caption = new QLabel(QLatin1String(title), panel);
    caption->setObjectName(controlName("Label_Protect_", role));
    caption->setProperty("heading", true);
    // Starts as "ON"; showSwitch replaces the text with view.text.
    auto* state = new QLabel(QStringLiteral("ON"), panel);
    state->setObjectName(controlName("Label_Protect_", role, "_State"));
    state->setProperty("heading", true);
    auto* text = new QLabel(QLatin1String(introduction), panel);
    text->setObjectName(controlName("Label_Protect_", role, "_Introduction"));
    text->setWordWrap(true);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(caption, 1);
    captionRow->addWidget(state);
    auto* textColumn = new QVBoxLayout;
    textColumn->addLayout(captionRow);
    textColumn->addWidget(text);
    // The system panel passes its "not available" line here, so that line sits under the
    // introduction.
    if (note)
        textColumn->addWidget(note);
    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(image, 0, Qt::AlignTop);
    layout->addLayout(textColumn, 1);
    return panel;
}

template <typename T> T* part(QFrame* panel, const char* kind, const char* suffix = "")
{
    // Strips "Panel_Protect_" from the panel's name to recover the role; e.g.
    // "Panel_Protect_SystemProtect" gives "SystemProtect". The result is null if no child has the
    // rebuilt name.
    const QString role = panel->objectName().mid(int(qstrlen("Panel_Protect_")));
    return panel->findChild<T*>(controlName(kind, role, suffix));
}

QString colourSheet(StatusColour colour)
{
    // Writes the colour's rgb as six zero-padded hex digits; e.g. 0x00ff00 gives "color:
    // #00ff00;".
    return QStringLiteral("color: #%1;").arg(rgbOf(colour), 6, 16, QLatin1Char('0'));
}

// Re-reads the style sheet for a new state of the panel, children included.
void setPanelState(QFrame* panel, const char* property, bool value)
{
    QList<QWidget*> widgets = panel->findChildren<QWidget*>();
    // The panel itself is appended so that its own background rule also follows the property.
    widgets.append(panel);
    for (QWidget* widget : widgets) {
        widget->setProperty(property, value);
        // unpolish followed by polish makes the style re-evaluate property selectors; setting the
        // property alone would not restyle the widget.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

void showSwitch(QFrame* panel, const ProtectionView& view)
{
    part<QLabel>(panel, "Label_Protect_", "_State")->setText(view.text);
    // The caption and the state take view.captionColour, and the introduction takes
    // view.introColour.
    part<ImageNote>(panel, "ImageNote_Protect_")->setImageIndex(view.stateImage);
    for (QLabel* label :
         {part<QLabel>(panel, "Label_Protect_"), part<QLabel>(panel, "Label_Protect_", "_State")})
        label->setStyleSheet(colourSheet(view.captionColour));
    part<QLabel>(panel, "Label_Protect_", "_Introduction")
        ->setStyleSheet(colourSheet(view.introColour));
    // Only a backgroundImage equal to kBackgroundOff sets "off"; any other value clears it.
    setPanelState(panel, "off", view.backgroundImage == kBackgroundOff);
}

} // namespace

const QString ProtectPage::kLevelHigh = QStringLiteral("High");
const QString ProtectPage::kLevelLow = QStringLiteral("Low");

ProtectPage::ProtectPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Page_Protect"));
    auto* title = new QLabel(QStringLiteral("Real-time Protection"), this);
    title->setObjectName(QStringLiteral("Label_Protect_Caption"));
    title->setProperty("title", true);
    m_filePanel =
        switchPanel(QStringLiteral("FileProtect"), "Auto Protection Against Known Malware",
                    "Checks every program and file when it is opened, and stops known "
                    "malware before it runs.",
                    this);
    // Created without a parent; switchPanel adds it to the panel's layout, which reparents it. It
    // stays hidden until showSystemProtection is given no view.
    m_systemUnavailable = new QLabel(
        QStringLiteral("Not available on this system: the tray program does not watch the "
                       "places where Windows programs register to start."));
    m_systemUnavailable->setObjectName(QStringLiteral("Label_Protect_SystemProtect_Unavailable"));
    m_systemUnavailable->setWordWrap(true);
    m_systemUnavailable->hide();
    m_systemPanel =
        switchPanel(QStringLiteral("SystemProtect"), "Advanced Protection Against Unknown Threats",
                    "Watches the places where programs make themselves start with "
                    "Windows, and stops changes nobody asked for.",
                    this, m_systemUnavailable);
    // The page filters the events of both panels, so eventFilter can turn a left-button release on
    // a panel into a toggle request.
    m_filePanel->installEventFilter(this);
    m_systemPanel->installEventFilter(this);

    // The protection level of the real-time protection.
    auto* levelCaption = new QLabel(QStringLiteral("Protection Level:"), this);
    levelCaption->setObjectName(QStringLiteral("Label_Protect_Level"));
    levelCaption->setProperty("heading", true);
    m_levelHigh = new QRadioButton(QStringLiteral("High"), this);
    m_levelHigh->setObjectName(QStringLiteral("RadioButton_Protect_LevelHigh"));
    m_levelLow = new QRadioButton(QStringLiteral("Low"), this);
    m_levelLow->setObjectName(QStringLiteral("RadioButton_Protect_LevelLow"));
    // The group keeps exactly one of the two level buttons checked.
    auto* levels = new QButtonGroup(this);
    levels->addButton(m_levelHigh);
    levels->addButton(m_levelLow);
    m_levelIntroduction =
        new LabelNote(QStringLiteral("LabelNote_Protect_LevelIntroduction"),
                      {QStringLiteral("Monitors and stops all threats. Pops up window for each "
                                      "threat, asking the user choose the actions."),
                       QStringLiteral("Monitors and stops dangerous threats only, with few pop "
                                      "ups.")},
                      this);
    m_levelIntroduction->setProperty("path", true);
    m_levelIntroduction->setWordWrap(true);
    // Only a choice of the user's is a request; showing the setting is not.
    connect(m_levelHigh, &QRadioButton::clicked, this,
            [this] { Q_EMIT protectLevelRequested(kLevelHigh); });
    connect(m_levelLow, &QRadioButton::clicked, this,
            [this] { Q_EMIT protectLevelRequested(kLevelLow); });

    auto* lastCaption = new QLabel(QStringLiteral("Last File Analyzed:"), this);
    lastCaption->setObjectName(QStringLiteral("Label_Protect_LastFileCaption"));
    m_lastFile = new QLabel(this);
    m_lastFile->setObjectName(QStringLiteral("Label_Protect_LastFileScanned"));
    m_lastFile->setProperty("path", true);
    // The Ignored horizontal policy lets a long path shrink instead of widening the page;
    // showLastFileScanned puts the full path in the tooltip.
    m_lastFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(levelCaption);
    levelRow->addWidget(m_levelHigh);
    levelRow->addWidget(m_levelLow);
    levelRow->addStretch();
    auto* last = new QHBoxLayout;
    last->addWidget(lastCaption);
    last->addWidget(m_lastFile, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(m_filePanel);
    layout->addLayout(levelRow);
    layout->addWidget(m_levelIntroduction);
    layout->addSpacing(8);
    layout->addWidget(m_systemPanel);
    layout->addStretch();
    layout->addLayout(last);
}

void ProtectPage::showFileProtection(const ProtectionView& view)
{
    showSwitch(m_filePanel, view);
}

void ProtectPage::showSystemProtection(const std::optional<ProtectionView>& view)
{
    // Remembered so that eventFilter ignores clicks on the system panel while it is unavailable.
    m_systemAvailable = view.has_value();
    m_systemPanel->setCursor(m_systemAvailable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    part<QLabel>(m_systemPanel, "Label_Protect_", "_State")->setVisible(m_systemAvailable);
    m_systemUnavailable->setVisible(!m_systemAvailable);
    // The "unavailable" property is set or cleared before either branch below runs, so both
    // branches start from it.
    setPanelState(m_systemPanel, "unavailable", !m_systemAvailable);
    if (view) {
        showSwitch(m_systemPanel, *view);
        return;
    }
    // With no view, the panel gets the unavailable image, every label (the "not available" line
    // included) loses its colour sheet, and "off" is cleared, so its look comes from the
    // "unavailable" rules alone.
    part<ImageNote>(m_systemPanel, "ImageNote_Protect_")->setImageIndex(kImageUnavailable);
    for (QLabel* label : m_systemPanel->findChildren<QLabel*>())
        label->setStyleSheet(QString());
    setPanelState(m_systemPanel, "off", false);
}

void ProtectPage::showProtectLevel(const QString& level)
{
    // An exact, case-sensitive comparison: "high" or an empty string selects Low.
    const bool high = level == kLevelHigh;
    (high ? m_levelHigh : m_levelLow)->setChecked(true);
    m_levelIntroduction->setIndex(high ? 0 : 1);
}

void ProtectPage::showLastFileScanned(const QString& path)
{
    m_lastFile->setText(path);
    // The tooltip keeps the full path reachable when the label is cut short.
    m_lastFile->setToolTip(path);
}

bool ProtectPage::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on a release of the left button only. The base result is returned, so the event is not
    // consumed and the panel still receives it.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_filePanel)
            Q_EMIT fileProtectToggleRequested();
        else if (watched == m_systemPanel && m_systemAvailable)
            Q_EMIT systemProtectToggleRequested();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace veridon::ui
