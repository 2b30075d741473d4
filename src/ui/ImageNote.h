#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>

namespace veridon::ui {

// An image strip: shows one of its pictures by index and reports clicks. The
// tag says what the image stands for (the page index of a navigation image).
class ImageNote : public QLabel
{
    Q_OBJECT
public:
    explicit ImageNote(const QString& name, QWidget* parent = nullptr);

    void setImages(QList<QPixmap> images);
    void setImageIndex(int index);
    int imageIndex() const { return m_index; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QPixmap> m_images;
    int m_index = 0;
    int m_tag = 0;
};

} // namespace veridon::ui
