/*
 * Builds a three-column grid of nine tool slots, each an image over a link label, all hidden at
 * first. Clicking either part of a slot emits toolRequested with that slot's index. showTools then
 * reveals as many slots as tools are given. When the list is empty, it shows the "no tools" label
 * instead.
 */
#include "ui/ToolsPage.h"

#include "ui/Icons.h"
#include "ui/ImageNote.h"
#include "ui/LinkLabel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

namespace veridon::ui {

ToolsPage::ToolsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Page_Tools"));
    auto* title = new QLabel(QStringLiteral("Tools"), this);
    title->setObjectName(QStringLiteral("Label_Tools_Caption"));
    title->setProperty("title", true);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Slot i goes to row i / 3 and column i % 3, so slot 4 sits in the middle of the second row.
    for (int i = 0; i < kSlotCount; ++i) {
        auto* slot = new QWidget(this);
        slot->setObjectName(QStringLiteral("Panel_Tools_%1").arg(i));
        auto* image = new ImageNote(QStringLiteral("ImageNote_Tools_%1").arg(i), slot);
        image->setCursor(Qt::PointingHandCursor);
        auto* label = new LinkLabel(QStringLiteral("Label_Tools_%1").arg(i), QString(), slot);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        auto* column = new QVBoxLayout(slot);
        column->addWidget(image);
        column->addWidget(label);
        // i is captured by value, so each slot reports its own index no matter which of its two
        // parts is clicked.
        connect(image, &ImageNote::clicked, this, [this, i] { Q_EMIT toolRequested(i); });
        connect(label, &LinkLabel::clicked, this, [this, i] { Q_EMIT toolRequested(i); });
        grid->addWidget(slot, i / 3, i % 3);
        // Hidden until showTools fills it.
        slot->hide();
        m_slots.append(slot);
        m_images.append(image);
        m_labels.append(label);
    }
    m_empty = new QLabel(QStringLiteral("No tools are installed in the program folder."), this);
    m_empty->setObjectName(QStringLiteral("Label_Tools_None"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(m_empty);
    layout->addLayout(grid);
    layout->addStretch();
}

void ToolsPage::showTools(const QList<ToolSlot>& tools)
{
    for (int i = 0; i < kSlotCount; ++i) {
        // Tools past kSlotCount get no slot and are not shown.
        const bool shown = i < tools.size();
        m_slots[i]->setVisible(shown);
        if (!shown)
            continue;
        m_labels[i]->setText(tools[i].description);
        // A null icon falls back to the 48-pixel "tools" picture.
        m_images[i]->setImages(
            {tools[i].icon.isNull() ? Icons::pixmap(QStringLiteral("tools"), 48) : tools[i].icon});
    }
    // The empty-list label shows only when no slot does.
    m_empty->setVisible(tools.isEmpty());
}

} // namespace veridon::ui
