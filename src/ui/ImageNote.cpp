/*
 * Shows one picture of a list by index in a centred label, and emits clicked when the left button
 * is released inside it.
 */
#include "ui/ImageNote.h"

#include <QMouseEvent>

namespace veridon::ui {

ImageNote::ImageNote(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
}

void ImageNote::setImages(QList<QPixmap> images)
{
    m_images = std::move(images);
    // Re-applies the stored index, so an index set before the images arrive takes effect now.
    setImageIndex(m_index);
}

void ImageNote::setImageIndex(int index)
{
    m_index = index;
    // An out-of-range index is stored but leaves the shown pixmap unchanged.
    if (index >= 0 && index < m_images.size())
        setPixmap(m_images[index]);
}

void ImageNote::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label, after dragging away, is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace veridon::ui
