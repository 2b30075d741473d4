#pragma once

#include <QWidget>

namespace veridon {
class TSetting;
}

namespace veridon::ui {

// One page of the options dialog. Load fills the controls from the settings
// (repairing values out of range in the settings themselves), store writes
// them back; content that lives outside the settings is read afresh each time
// the page becomes current.
class OptionsPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void load(TSetting& settings) { Q_UNUSED(settings) }
    virtual void store(TSetting& settings) const { Q_UNUSED(settings) }
    virtual void showContent() {}

Q_SIGNALS:
    // The user changed something that Apply would store.
    void changed();
};

} // namespace veridon::ui
