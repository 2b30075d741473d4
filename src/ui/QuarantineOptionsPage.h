#pragma once

#include "ui/OptionsPage.h"

class QPushButton;

namespace veridon {
class Environment;
class EQuarantine;
} // namespace veridon

namespace veridon::ui {

class CheckedListView;

// Page 1: the quarantined objects, read afresh from the quarantine index each
// time the page is shown. The selected object can be restored to a file the
// user chooses; checked objects can be deleted for good.
class QuarantineOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    QuarantineOptionsPage(const QString& quarantineFolder, Environment& environment,
                          QWidget* parent = nullptr);

    void showContent() override;

    // Asks where to put the selected object (proposing where it came from, and
    // asking before a file is replaced) and restores it there; the object
    // leaves the quarantine only once the file is completely written.
    void restoreSelected();
    // Deletes every checked object, last to first. An object whose file is
    // gone is reported and keeps its entry.
    void deleteChecked();
    void selectAll();
    void deselectAll();

private:
    void updateButtons();
    void showFailure(const EQuarantine& failure);

    QString m_folder;
    Environment& m_environment;
    CheckedListView* m_list;
    QPushButton* m_restore;
    QPushButton* m_delete;
};

} // namespace veridon::ui
