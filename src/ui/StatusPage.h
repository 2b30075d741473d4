#pragma once

#include "app/SecurityStatus.h"
#include "app/TCheckThread.h"

#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace veridon::ui {

class ImageNote;
class UiTexts;

// The Status content page: protection lines, products, last scan and update,
// the security analysis and the quarantine, update and setting links. It draws
// what the status refresh and the analysis computed; clicks are reported and
// the window decides what they start.
class StatusPage : public QWidget
{
    Q_OBJECT
public:
    // Frames of the analysis image.
    enum AnalysisImage
    {
        kAnalysisAttention = 0,
        kAnalysisRunning = 1,
        kAnalysisSecure = 2,
        kAnalysisRunningDim = 3,
    };

    explicit StatusPage(QWidget* parent = nullptr);

    // Every line of the status refresh, in its colours. The run-time texts of
    // the last analysis are set again in the current language.
    void showStatus(const SecurityStatus& status, const UiTexts& texts);

    // The security analysis: it starts (button disabled, progress at 0,
    // findings hidden, animation running), advances, and ends with its findings.
    void beginAnalysis();
    void showAnalysisProgress(int percent);
    void showFindings(const CheckFindings& findings, const UiTexts& texts);

Q_SIGNALS:
    // A page of the options dialog (its page-tree node).
    void optionsRequested(int node);
    void protectPageRequested();
    void smartScanRequested();
    // A companion program of the program folder, with its arguments.
    void companionRequested(const QString& program, const QStringList& arguments);
    void securityCenterRequested();
    void scanHistoryRequested();
    void checkNowRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFindingTexts(const UiTexts& texts);
    void fitProducts();

    QLabel* m_protect;
    QLabel* m_antiMalware;
    QLabel* m_dog;
    QLabel* m_autoScan;
    QLabel* m_autoUpdate;
    QLabel* m_antivirus;
    QLabel* m_firewall;
    QLabel* m_lastScan;
    QLabel* m_lastInjects;
    QLabel* m_defineVersion;
    QLabel* m_defineCount;
    QLabel* m_lastUpdate;
    QPushButton* m_checkNow;
    QProgressBar* m_progress;
    ImageNote* m_analysisImage;
    QTimer* m_animation;
    QWidget* m_scanNow;
    QLabel* m_holes;
    QLabel* m_holesNotCounted;
    QLabel* m_privacy;
    QLabel* m_secure;
    StatusText m_antivirusText;
    StatusText m_firewallText;
    std::optional<CheckFindings> m_findings;
};

} // namespace veridon::ui
