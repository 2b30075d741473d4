#pragma once

class QApplication;

namespace veridon::ui {

// The program's one look: Qt's Fusion style under the style sheet compiled in
// as ":/veridon.qss".
void applyProgramLook(QApplication& application);

} // namespace veridon::ui
