#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace veridon::ui {

class OptionsPage;

// Named controls of the options pages. Check boxes and radio buttons report a
// change when the user clicks them, combo boxes and edits whenever their value
// changes; both enable Apply.
QCheckBox* optionCheckBox(const char* name, const QString& text, OptionsPage* page);
QRadioButton* optionRadioButton(const char* name, const QString& text, OptionsPage* page);
QComboBox* optionComboBox(const char* name, const QStringList& items, OptionsPage* page);
QLineEdit* optionLineEdit(const char* name, const QString& text, OptionsPage* page);
QLabel* optionLabel(const char* name, const QString& text, QWidget* parent);

// A combo box index that stays within its items: -1 for an empty box.
void setComboIndex(QComboBox* box, int index);

} // namespace veridon::ui
