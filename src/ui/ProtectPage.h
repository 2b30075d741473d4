#pragma once

#include <QWidget>
#include <optional>

class QFrame;
class QLabel;
class QRadioButton;

namespace veridon {
struct ProtectionView;
}

namespace veridon::ui {

class LabelNote;

// The Protect content page: the protection switches the tray program acts on,
// the protection level, and the last file its real-time protection analysed.
// Clicks are reported; the window changes the settings.
class ProtectPage : public QWidget
{
    Q_OBJECT
public:
    explicit ProtectPage(QWidget* parent = nullptr);

    // The "Auto Protection Against Known Malware" panel as the status refresh
    // computed it: on, "ON" in green on the light panel; off, "OFF" in white on
    // the dark one.
    void showFileProtection(const ProtectionView& view);
    // The "Advanced Protection Against Unknown Threats" panel; nothing shows it
    // as unavailable, with the line saying why, and clicks on it do nothing.
    void showSystemProtection(const std::optional<ProtectionView>& view);
    // "High" (exactly) selects the high level, any other text the low one.
    void showProtectLevel(const QString& level);
    // The shared value protect_lastscanned.
    void showLastFileScanned(const QString& path);

    static const QString kLevelHigh;
    static const QString kLevelLow;

Q_SIGNALS:
    void fileProtectToggleRequested();
    void systemProtectToggleRequested();
    // The user chose a level ("High" or "Low").
    void protectLevelRequested(const QString& level);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* m_filePanel;
    QFrame* m_systemPanel;
    QLabel* m_systemUnavailable;
    bool m_systemAvailable = true;
    QRadioButton* m_levelHigh;
    QRadioButton* m_levelLow;
    LabelNote* m_levelIntroduction;
    QLabel* m_lastFile;
};

} // namespace veridon::ui
