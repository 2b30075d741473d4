#pragma once

class QWidget;

namespace veridon {
class TLanguage;
}

namespace veridon::ui {

// Translates a window by the naming rule: the section is the language's
// prefix, "_" and the window's object name; each control is looked up by its
// object name ("<name>.Caption", "<name>.Hint", "<name>.Items[i].Caption",
// "<name>.Columns[i].Caption"), with its current text as the default, so a
// missing key leaves the text as it is. Dialogs inside the window are windows
// of their own and are left to their own sections.
void translateWindow(QWidget& window, const TLanguage& language);

// Translates every named top-level window of the application, then tells each
// that the language changed (QEvent::LanguageChange), so that texts a window
// builds itself are set again.
void translateAll(const TLanguage& language);

} // namespace veridon::ui
