/*
 * Renders the compiled-in SVG icons into pixmaps scaled by the screen's device pixel ratio. It
 * gives plain pixmaps at one size, icons at four sizes, and three-picture navigation strips:
 * dimmed, brighter, and full strength on a translucent rounded plate.
 */
#include "ui/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace veridon::ui::Icons {
namespace {

QString resourceOf(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QPixmap render(const QString& name, int size, qreal opacity, bool highlighted)
{
    // Without an application object the ratio is 1; with a ratio of 2, size 56 gives 112 device
    // pixels drawn in 56 logical units.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        painter.fillPath(plate, QColor(255, 255, 255, 46));
    }
    // Opacity is set after the plate is drawn, so only the SVG is dimmed.
    painter.setOpacity(opacity);
    QSvgRenderer renderer(resourceOf(name));
    // The picture is inset by an eighth of the size on each side: 7 of 56, leaving 42.
    const qreal inset = size / 8.0;
    renderer.render(&painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    return pixmap;
}

} // namespace

QPixmap pixmap(const QString& name, int size)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(resourceOf(name)).render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

QIcon icon(const QString& name)
{
    QIcon icon;
    // QIcon chooses among these four sizes when it is drawn.
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(pixmap(name, size));
    return icon;
}

QList<QPixmap> navigationStrip(const QString& name, int size)
{
    return {render(name, size, 0.55, false), render(name, size, 0.85, false),
            render(name, size, 1.0, true)};
}

} // namespace veridon::ui::Icons
