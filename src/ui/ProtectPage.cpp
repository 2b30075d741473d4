#include "ui/ProtectPage.h"

#include "ui/Icons.h"
#include "ui/ImageNote.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

namespace veridon::ui {
namespace {

QFrame* switchPanel(const QString& role, const char* title, const char* introduction,
                    QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("Panel_Protect_") + role);
    panel->setProperty("switch", true);
    panel->setCursor(Qt::PointingHandCursor);
    auto* image = new ImageNote(QStringLiteral("ImageNote_Protect_") + role, panel);
    image->setImages({Icons::pixmap(QStringLiteral("protect"), 40),
                      Icons::pixmap(QStringLiteral("protect-off"), 40)});
    auto* caption = new QLabel(QLatin1String(title), panel);
    caption->setObjectName(QStringLiteral("Label_Protect_") + role);
    caption->setProperty("heading", true);
    auto* state = new QLabel(QStringLiteral("ON"), panel);
    state->setObjectName(QStringLiteral("Label_Protect_") + role + QStringLiteral("_State"));
    state->setProperty("heading", true);
    auto* text = new QLabel(QLatin1String(introduction), panel);
    text->setObjectName(QStringLiteral("Label_Protect_") + role + QStringLiteral("_Introduction"));
    text->setWordWrap(true);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(caption, 1);
    captionRow->addWidget(state);
    auto* textColumn = new QVBoxLayout;
    textColumn->addLayout(captionRow);
    textColumn->addWidget(text);
    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(image, 0, Qt::AlignTop);
    layout->addLayout(textColumn, 1);
    return panel;
}

void showSwitch(QFrame* panel, bool on)
{
    const QString role = panel->objectName().mid(int(qstrlen("Panel_Protect_")));
    if (auto* state = panel->findChild<QLabel*>(QStringLiteral("Label_Protect_") + role +
                                                QStringLiteral("_State")))
        state->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    if (auto* image = panel->findChild<ImageNote*>(QStringLiteral("ImageNote_Protect_") + role))
        image->setImageIndex(on ? 0 : 1);
    // Re-read the style sheet for the new state, children included.
    QList<QWidget*> widgets = panel->findChildren<QWidget*>();
    widgets.append(panel);
    for (QWidget* widget : widgets) {
        widget->setProperty("off", !on);
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

} // namespace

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
    m_systemPanel =
        switchPanel(QStringLiteral("SystemProtect"), "Advanced Protection Against Unknown Threats",
                    "Watches the places where programs make themselves start with "
                    "Windows, and stops changes nobody asked for.",
                    this);
    m_filePanel->installEventFilter(this);
    m_systemPanel->installEventFilter(this);
    auto* lastCaption = new QLabel(QStringLiteral("Last File Analyzed:"), this);
    lastCaption->setObjectName(QStringLiteral("Label_Protect_LastFileCaption"));
    m_lastFile = new QLabel(this);
    m_lastFile->setObjectName(QStringLiteral("Label_Protect_LastFileScanned"));
    m_lastFile->setProperty("path", true);
    m_lastFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* last = new QHBoxLayout;
    last->addWidget(lastCaption);
    last->addWidget(m_lastFile, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(m_filePanel);
    layout->addWidget(m_systemPanel);
    layout->addStretch();
    layout->addLayout(last);
    showSwitches(true, true);
}

void ProtectPage::showSwitches(bool fileProtectOn, bool systemProtectOn)
{
    showSwitch(m_filePanel, fileProtectOn);
    showSwitch(m_systemPanel, systemProtectOn);
}

void ProtectPage::showLastFileScanned(const QString& path)
{
    m_lastFile->setText(path);
}

bool ProtectPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_filePanel)
            Q_EMIT fileProtectToggleRequested();
        else if (watched == m_systemPanel)
            Q_EMIT systemProtectToggleRequested();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace veridon::ui
