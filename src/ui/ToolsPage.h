#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

namespace veridon::ui {

class ImageNote;
class LinkLabel;

// One companion tool shown on the Tools page.
struct ToolSlot
{
    QString path;        // host path of the program
    QString description; // the file description of its version resource
    QPixmap icon;        // its first 48 x 48 icon; empty for the default picture
};

// The Tools content page: up to nine tool slots, hidden until filled.
class ToolsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSlotCount = 9;

    explicit ToolsPage(QWidget* parent = nullptr);

    void showTools(const QList<ToolSlot>& tools);

Q_SIGNALS:
    void toolRequested(int slot);

private:
    QList<QWidget*> m_slots;
    QList<ImageNote*> m_images;
    QList<LinkLabel*> m_labels;
    QWidget* m_empty;
};

} // namespace veridon::ui
