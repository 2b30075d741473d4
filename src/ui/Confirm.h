#pragma once

#include <QString>

class QWidget;

namespace veridon::ui {

// The program's confirmation: an OK/Cancel box titled with the main window's
// caption. True for OK.
bool confirm(QWidget* parent, const QString& caption, const QString& text);
// A message with an OK button only.
void inform(QWidget* parent, const QString& caption, const QString& text);

} // namespace veridon::ui
