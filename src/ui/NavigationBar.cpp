/*
 * Builds the main window's side bar from a fixed table: each entry gets an image strip and a
 * label, and both emit pageRequested with the image's tag. select repaints the bar for the chosen
 * page. It switches each image to its selected or idle picture and sets each label's colour and
 * weight.
 */
#include "ui/NavigationBar.h"

#include "ui/Colors.h"
#include "ui/Icons.h"
#include "ui/ImageNote.h"
#include "ui/LinkLabel.h"

#include <QBoxLayout>

namespace veridon::ui {
namespace {

struct Entry
{
    // role forms the object names, icon names the SVG resource, and text is the label's caption.
    const char* role;
    const char* icon;
    const char* text;
};

// In page order: the index is the image's tag.
constexpr Entry kEntries[] = {
    {"State", "status", "Status"},
    {"Scan", "scan", "Scan"},
    {"Protect", "protect", "Protect"},
    {"Tools", "tools", "Tools"},
};

} // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel_Control"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 16, 8, 16);
    layout->setSpacing(2);
    int page = 0;
    for (const Entry& entry : kEntries) {
        const QString role = QLatin1String(entry.role);
        auto* image = new ImageNote(QStringLiteral("ImageNote_Control_") + role, this);
        image->setImages(Icons::navigationStrip(QLatin1String(entry.icon), 56));
        // The tag is the entry's position in the table, which is its page index.
        image->setTag(page);
        auto* label =
            new LinkLabel(QStringLiteral("Label_Control_") + role, QLatin1String(entry.text), this);
        label->setAlignment(Qt::AlignCenter);
        // Clearing the property undoes LinkLabel's link styling.
        label->setProperty("link", QVariant()); // styled by the bar, not as a link
        connect(image, &ImageNote::clicked, this,
                [this, image] { Q_EMIT pageRequested(image->tag()); });
        connect(label, &LinkLabel::clicked, this,
                [this, image] { Q_EMIT pageRequested(image->tag()); });
        layout->addWidget(image);
        layout->addWidget(label);
        layout->addSpacing(14);
        m_images.append(image);
        m_labels.append(label);
        ++page;
    }
    layout->addStretch();
}

void NavigationBar::select(int page)
{
    m_selected = page;
    for (int i = 0; i < m_images.size(); ++i) {
        const bool on = i == page;
        // Picture 1 is never set here; a page out of range, such as -1, unmarks every entry.
        m_images[i]->setImageIndex(on ? 2 : 0);
        const QColor colour =
            fromColorRef(on ? Palette::kNavigationActive : Palette::kNavigationIdle);
        m_labels[i]->setStyleSheet(
            QStringLiteral("color: %1;%2")
                .arg(colour.name(), on ? QStringLiteral(" font-weight: bold;") : QString()));
    }
}

} // namespace veridon::ui
