#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace veridon {
class Environment;
}

namespace veridon::ui {

class LabelNote;

// The scan target dialog: System Area, User Profile, My Documents, or a set of
// the environment's disks. Its result is the selected-targets text: empty for
// the system area, the profile or documents folder, or the checked disks'
// roots each followed by ";". Cancel keeps the text of the last confirmed
// choice.
class TSelectVolumeForm : public QDialog
{
    Q_OBJECT
public:
    // Absolute indexes of the top-level nodes.
    static constexpr int kSystemArea = 0;
    static constexpr int kUserProfile = 1;
    static constexpr int kMyDocuments = 2;
    static constexpr int kManualSelection = 3;

    TSelectVolumeForm(const Environment& environment, QWidget* parent = nullptr);

    const QString& selectedTargets() const { return m_selectedTargets; }
    // The options dialog re-captions the confirm button for its own use.
    QPushButton* scanButton() const { return m_scan; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildDisks();
    void showInformation();
    void confirmChoice();
    int selectedIndex() const;

    const Environment& m_environment;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_manual;
    LabelNote* m_information;
    QPushButton* m_scan;
    QString m_selectedTargets;
};

} // namespace veridon::ui
