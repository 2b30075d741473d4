#pragma once

#include "ui/OptionsPage.h"

class QPushButton;

namespace veridon {
class Environment;
class TIgnore;
} // namespace veridon

namespace veridon::ui {

class CheckedListView;

// Page 2: the ignore list, read afresh each time the page is shown: type and
// description of each entry. Checked entries can be deleted (the list is saved
// after each); the selected entry's object can be shown where it lives.
class IgnoreOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    // Without an ignore list the page stays empty.
    IgnoreOptionsPage(TIgnore* ignore, Environment& environment, QWidget* parent = nullptr);

    void showContent() override;

    void deleteChecked();
    void goToSelected();

private:
    TIgnore* m_ignore;
    Environment& m_environment;
    CheckedListView* m_list;
    QPushButton* m_delete;
};

} // namespace veridon::ui
