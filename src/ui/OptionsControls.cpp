/*
 * Factory functions for the controls of the options pages. Each control is parented to the page
 * and named through setObjectName, so it can be found by that name later. Check boxes, radio
 * buttons, combo boxes and edits are connected to the page's changed signal; labels are only named
 * and word-wrapped.
 */
#include "ui/OptionsControls.h"

#include "ui/OptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace veridon::ui {

QCheckBox* optionCheckBox(const char* name, const QString& text, OptionsPage* page)
{
    auto* box = new QCheckBox(text, page);
    box->setObjectName(QLatin1String(name));
    // clicked fires only on a user click, not on setChecked, so a load() that fills the box
    // reports no change.
    QObject::connect(box, &QCheckBox::clicked, page, &OptionsPage::changed);
    return box;
}

QRadioButton* optionRadioButton(const char* name, const QString& text, OptionsPage* page)
{
    auto* button = new QRadioButton(text, page);
    button->setObjectName(QLatin1String(name));
    QObject::connect(button, &QRadioButton::clicked, page, &OptionsPage::changed);
    return button;
}

QComboBox* optionComboBox(const char* name, const QStringList& items, OptionsPage* page)
{
    auto* box = new QComboBox(page);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    // Unlike clicked on the buttons, currentIndexChanged here and textChanged on the edit also
    // fire when code sets the value.
    QObject::connect(box, &QComboBox::currentIndexChanged, page, &OptionsPage::changed);
    return box;
}

QLineEdit* optionLineEdit(const char* name, const QString& text, OptionsPage* page)
{
    auto* edit = new QLineEdit(text, page);
    edit->setObjectName(QLatin1String(name));
    QObject::connect(edit, &QLineEdit::textChanged, page, &OptionsPage::changed);
    return edit;
}

QLabel* optionLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

void setComboIndex(QComboBox* box, int index)
{
    // Any index outside 0..count()-1 becomes -1 and clears the selection, whether or not the box
    // has items; e.g. index 3 on a box of 3 items gives -1.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace veridon::ui
