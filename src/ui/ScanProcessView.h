#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace veridon::ui {

class ImageNote;

// The Process sub-page of the scan page: what the running scan looks at, its
// counters, elapsed time and progress, and the Pause, Resume and Stop buttons.
class ScanProcessView : public QWidget
{
    Q_OBJECT
public:
    explicit ScanProcessView(QWidget* parent = nullptr);

    // A new scan: its caption, the targets text as the current path, the
    // "ready" text as the current section, the infected counter back to a
    // black, regular 0.
    void beginScan(const QString& caption, const QString& targets, const QString& readyText);
    // Progress back to its start and the current path emptied.
    void resetProgress();
    void showArea(const QString& section);
    void showObject(const QString& object, qint64 scanned, qint64 infected);
    // The objects-infected counter alone, as each detection enters the list.
    void setInfectedCount(qint64 infected);
    void setProgress(int percent);
    void setElapsed(const QString& text);
    QString elapsed() const;
    // The scan animation runs while the scan does.
    void setAnimating(bool running);
    // The first detection: the infected caption and counter turn red and bold.
    void markInfected();

    QPushButton* pauseButton() const { return m_pause; }
    QPushButton* resumeButton() const { return m_resume; }
    QPushButton* stopButton() const { return m_stop; }

Q_SIGNALS:
    void pauseRequested();
    void resumeRequested();
    void stopRequested();

private:
    void setInfectedLook(bool infected);

    ImageNote* m_animation;
    QTimer* m_animationTimer;
    QLabel* m_caption;
    QLabel* m_section;
    QLabel* m_path;
    QLabel* m_scanned;
    QLabel* m_infectedCaption;
    QLabel* m_infected;
    QLabel* m_elapsed;
    QProgressBar* m_progress;
    QPushButton* m_pause;
    QPushButton* m_resume;
    QPushButton* m_stop;
};

} // namespace veridon::ui
