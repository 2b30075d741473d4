#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace veridon::ui {

class ImageNote;
class LinkLabel;

// The four navigation images of the main window with their labels. Each
// image's tag is its page index; a label stands for its image.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    // Marks the page's image (image 2, white label) and unmarks the others
    // (image 0, grey label).
    void select(int page);
    int selected() const { return m_selected; }

Q_SIGNALS:
    void pageRequested(int page);

private:
    QList<ImageNote*> m_images;
    QList<LinkLabel*> m_labels;
    int m_selected = -1;
};

} // namespace veridon::ui
