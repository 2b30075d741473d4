/*
 * Draws the tray icon's shield in code rather than loading image files. shield paints one square
 * pixmap on a 32-unit grid scaled to the requested size, and trayIcon adds it at six sizes so the
 * platform can pick the closest one.
 */
#include "tray/TrayIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace veridon::tray {
namespace {

QPixmap shield(int size, bool scanning)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling lets the path below use fixed 32-unit coordinates; at size 16 each unit becomes half
    // a pixel.
    painter.scale(size / 32.0, size / 32.0);

    QPainterPath outline;
    outline.moveTo(16, 2);
    outline.lineTo(28, 6);
    outline.cubicTo(28, 18, 24, 25, 16, 30);
    outline.cubicTo(8, 25, 4, 18, 4, 6);
    outline.closeSubpath();
    painter.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1.5));
    painter.setBrush(QColor(0x43, 0xa0, 0x47));
    painter.drawPath(outline);

    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A ring with a handle while scanning, a check mark otherwise, both in the same white pen.
    if (scanning) {
        painter.drawEllipse(QPointF(14, 14), 5.5, 5.5);
        painter.drawLine(QPointF(18, 18), QPointF(23, 23));
    } else {
        painter.drawPolyline(QPolygonF({QPointF(10, 16), QPointF(14.5, 20.5), QPointF(22, 11)}));
    }
    return pixmap;
}

} // namespace

QIcon trayIcon(bool scanning)
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(shield(size, scanning));
    return icon;
}

} // namespace veridon::tray
