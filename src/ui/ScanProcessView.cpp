/*
 * Builds the Process sub-page and gives it setters that write straight into its labels, progress
 * bar and animation. beginScan resets the caption, counters and infected look for a new scan.
 * showArea, showObject, setInfectedCount, setProgress and setElapsed then update the page as the
 * scan goes, and markInfected turns the infected caption and counter red. The Pause, Resume and
 * Stop buttons only emit signals, and Resume starts hidden. The animation cycles four pre-rendered
 * frames on a 600 ms timer that setAnimating starts and stops.
 */
#include "ui/ScanProcessView.h"

#include "ui/Colors.h"
#include "ui/Icons.h"
#include "ui/ImageNote.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace veridon::ui {
namespace {

// Both helpers create a widget with the given parent and set its object name from a C string.
QLabel* namedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton* namedButton(const char* name, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// This must equal the number of angles in animationFrames, because the timer wraps the frame index
// modulo this count.
constexpr int kAnimationFrames = 4;

// The magnifier swinging to and fro.
QList<QPixmap> animationFrames()
{
    // Every frame has the size of this 56-pixel icon, and corners turned outside it are clipped.
    const QPixmap still = Icons::pixmap(QStringLiteral("scan"), 56);
    QList<QPixmap> frames;
    // The angles 0, -12, 0 and 12 degrees give a swing one way, back to upright, then the other
    // way.
    for (const qreal angle : {0.0, -12.0, 0.0, 12.0}) {
        QPixmap frame(still.size());
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The painter moves its origin to the centre, rotates, and moves it back, so the icon
        // turns in place rather than about its top-left corner.
        painter.translate(frame.width() / 2.0, frame.height() / 2.0);
        painter.rotate(angle);
        painter.translate(-frame.width() / 2.0, -frame.height() / 2.0);
        painter.drawPixmap(0, 0, still);
        frames.append(frame);
    }
    return frames;
}

} // namespace

ScanProcessView::ScanProcessView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel_Scan_Process"));
    m_animation = new ImageNote(QStringLiteral("ImageNote_Scan_Animation"), this);
    m_animation->setImages(animationFrames());
    m_animationTimer = new QTimer(this);
    // At 600 ms per frame, one full swing of four frames takes 2.4 s.
    m_animationTimer->setInterval(600);
    connect(m_animationTimer, &QTimer::timeout, this, [this] {
        // The index wraps around: from frame 3, (3 + 1) % 4 gives frame 0.
        m_animation->setImageIndex((m_animation->imageIndex() + 1) % kAnimationFrames);
    });
    m_caption =
        namedLabel("Label_Scan_Process_Caption", QStringLiteral("Performing Smart Scan"), this);
    m_caption->setProperty("title", true);
    m_section = namedLabel("Label_Scan_Section", QStringLiteral("Ready to Scan"), this);
    m_path = namedLabel("Label_Scan_Path", QString(), this);
    m_path->setProperty("path", true);
    m_path->setMinimumWidth(100);
    // With the Ignored horizontal policy, a long path's size hint does not widen the layout; the
    // label keeps only its 100-pixel minimum.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_scanned = namedLabel("Label_Scan_Scanned", QStringLiteral("0"), this);
    m_infectedCaption =
        namedLabel("Label_Scan_InfectedCaption", QStringLiteral("Infected Objects:"), this);
    m_infected = namedLabel("Label_Scan_Infected", QStringLiteral("0"), this);
    m_elapsed = namedLabel("Label_Scan_Elapsed", QStringLiteral("00:00:00"), this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar_Scan"));
    // With a 0–100 range, setProgress takes a percentage.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    m_pause = namedButton("Button_Scan_Pause", "Pause", this);
    m_resume = namedButton("Button_Scan_Resume", "Resume", this);
    m_stop = namedButton("Button_Scan_Stop", "Stop", this);
    // Resume starts hidden, while Pause and Resume share the same place in the button row.
    m_resume->hide();
    connect(m_pause, &QPushButton::clicked, this, &ScanProcessView::pauseRequested);
    connect(m_resume, &QPushButton::clicked, this, &ScanProcessView::resumeRequested);
    connect(m_stop, &QPushButton::clicked, this, &ScanProcessView::stopRequested);

    auto* head = new QHBoxLayout;
    head->addWidget(m_animation);
    auto* headText = new QVBoxLayout;
    headText->addWidget(m_caption);
    headText->addWidget(m_section);
    head->addLayout(headText, 1);

    auto* figures = new QFormLayout;
    figures->addRow(namedLabel("Label_Scan_PathCaption", QStringLiteral("Scanning:"), this),
                    m_path);
    figures->addRow(
        namedLabel("Label_Scan_ScannedCaption", QStringLiteral("Scanned Objects:"), this),
        m_scanned);
    figures->addRow(m_infectedCaption, m_infected);
    figures->addRow(namedLabel("Label_Scan_ElapsedCaption", QStringLiteral("Elapsed Time:"), this),
                    m_elapsed);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pause);
    buttons->addWidget(m_resume);
    buttons->addWidget(m_stop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(head);
    layout->addSpacing(8);
    layout->addLayout(figures);
    layout->addSpacing(8);
    layout->addWidget(m_progress);
    layout->addStretch();
    layout->addLayout(buttons);
}

void ScanProcessView::beginScan(const QString& caption, const QString& targets,
                                const QString& readyText)
{
    m_caption->setText(caption);
    m_path->setText(targets);
    m_section->setText(readyText);
    m_scanned->setText(QStringLiteral("0"));
    m_infected->setText(QStringLiteral("0"));
    m_progress->setValue(0);
    setInfectedLook(false);
}

void ScanProcessView::resetProgress()
{
    // The bar is set to 2 of 100, not the 0 that beginScan sets.
    m_progress->setValue(2);
    m_path->clear();
}

void ScanProcessView::showArea(const QString& section)
{
    m_section->setText(section);
}

void ScanProcessView::showObject(const QString& object, qint64 scanned, qint64 infected)
{
    m_path->setText(object);
    m_scanned->setText(QString::number(scanned));
    // The infected count goes through setInfectedCount, so both callers format the counter the
    // same way.
    setInfectedCount(infected);
}

void ScanProcessView::setInfectedCount(qint64 infected)
{
    m_infected->setText(QString::number(infected));
}

void ScanProcessView::setProgress(int percent)
{
    m_progress->setValue(percent);
}

void ScanProcessView::setElapsed(const QString& text)
{
    m_elapsed->setText(text);
}

void ScanProcessView::setAnimating(bool running)
{
    // QTimer::start restarts a timer that is already running, so repeated calls with true are
    // harmless.
    if (running)
        m_animationTimer->start();
    else
        m_animationTimer->stop();
}

QString ScanProcessView::elapsed() const
{
    return m_elapsed->text();
}

void ScanProcessView::markInfected()
{
    setInfectedLook(true);
}

void ScanProcessView::setInfectedLook(bool infected)
{
    // The infected colour comes from Palette::kInfected through fromColorRef. The false branch
    // restores black normal text, which is how beginScan undoes markInfected. The same style goes
    // on both the caption and the counter.
    const QString style = infected ? QStringLiteral("color: %1; font-weight: bold;")
                                         .arg(fromColorRef(Palette::kInfected).name())
                                   : QStringLiteral("color: black; font-weight: normal;");
    m_infectedCaption->setStyleSheet(style);
    m_infected->setStyleSheet(style);
}

} // namespace veridon::ui
