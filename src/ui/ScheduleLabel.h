#pragma once

#include <QString>

class QLabel;

namespace veridon::ui {

// Shows a schedule line: a live schedule underlined with the hand cursor (a
// click edits the task), anything else plain with the default cursor. What the
// scheduler said when it failed becomes the tool tip.
void showSchedule(QLabel& label, const QString& text, bool live, const QString& failure = {});

} // namespace veridon::ui
