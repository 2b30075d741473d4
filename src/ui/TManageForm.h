#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace veridon {
class Environment;
class ScheduledTaskModes;
class TIgnore;
class TSetting;
} // namespace veridon

namespace veridon::ui {

class ImageNote;
class LabelNote;
class OptionsPage;
class TISMainForm;
class TSelectVolumeForm;

// What the options dialog works with. It lives no longer than any of these.
struct OptionsServices
{
    TSetting& settings;
    TIgnore* ignore; // null: the ignore page stays empty
    Environment& environment;
    QString quarantineFolder;
    ScheduledTaskModes& tasks;
    TSelectVolumeForm& targetDialog;
    // Makes the stored settings take effect in every window and tells the tray
    // program; runs after each save, before the dialog fills its controls again.
    std::function<void()> applySettings;
};

// The modal Options dialog: a tree of eleven nodes opening nine pages. Changes
// of the controls wait for Apply or OK, which store and save them; Cancel drops
// them. The automatic-scan and update modes act on the scheduler at once, and
// Cancel applies the stored modes again.
class TManageForm : public QDialog
{
    Q_OBJECT
public:
    // Pages by number; the tree's nodes open them.
    enum Page
    {
        kSettingPage = 0,
        kQuarantinePage = 1,
        kIgnorePage = 2,
        kAutoScanPage = 3,
        kUpdateMethodPage = 4,
        kProtectPage = 5,
        kUserInterfacePage = 6,
        kScanSettingPage = 7,
        kNetworkPage = 8,
    };

    TManageForm(TISMainForm& mainForm, OptionsServices services);
    ~TManageForm() override;

    // Shows the dialog modally at a node of the tree (its flat index); when it
    // is on screen already, only selects the node.
    void openAt(int node);
    void selectNode(int node);
    int currentPage() const;

    void apply();
    void ok();
    void cancel();
    // Closing the window is Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCurrentNode();
    void showPage(int page);
    void applySettingsToWindows();
    bool storeAndSave();
    void centreOverMainWindow();

    TISMainForm& m_mainForm;
    OptionsServices m_services;
    QTreeWidget* m_tree;
    ImageNote* m_headerIcon;
    LabelNote* m_headerCaption;
    QStackedWidget* m_pages;
    QList<OptionsPage*> m_optionPages; // by page number
    QPushButton* m_apply;
};

} // namespace veridon::ui
