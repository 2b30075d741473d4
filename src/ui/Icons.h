#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace veridon::ui {

// The program's own pictures, drawn as SVG and compiled in as resources
// (":/icons/<name>.svg").
namespace Icons {
QPixmap pixmap(const QString& name, int size);
QIcon icon(const QString& name);
// An image strip for an ImageNote: 0 idle (dimmed), 1 hover, 2 selected
// (on a highlight).
QList<QPixmap> navigationStrip(const QString& name, int size);
} // namespace Icons

} // namespace veridon::ui
