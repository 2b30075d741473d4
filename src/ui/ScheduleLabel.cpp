#include "ui/ScheduleLabel.h"

#include <QLabel>
#include <QStyle>

namespace veridon::ui {

void showSchedule(QLabel& label, const QString& text, bool live, const QString& failure)
{
    label.setText(text);
    label.setToolTip(failure);
    label.setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The style sheet underlines links; re-read it for the new state.
    label.setProperty("link", live);
    label.style()->unpolish(&label);
    label.style()->polish(&label);
}

} // namespace veridon::ui
