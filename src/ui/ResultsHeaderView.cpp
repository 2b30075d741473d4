/*
 * Draws the whole-list check box inside the results header's "Name" section and routes clicks on
 * it to the model instead of to sorting. setResultsModel must be called before the box appears:
 * until then every section paints and reacts as a plain QHeaderView. A press on the box is
 * remembered and the base class never sees it, so no sort starts; the release toggles the model's
 * header image only if it also lands on the box. The model's checksChanged signal repaints just
 * the box.
 */
#include "ui/ResultsHeaderView.h"

#include "ui/ResultsTableModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace veridon::ui {
namespace {
constexpr int kBoxSize = 16;
constexpr int kBoxMargin = 4;
} // namespace

ResultsHeaderView::ResultsHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setSortIndicator(-1, Qt::AscendingOrder);
    setHighlightSections(false);
}

void ResultsHeaderView::setResultsModel(ResultsTableModel* model)
{
    m_results = model;
    // Only the box area is repainted, widened by 2 pixels on each side so that the style's drawing
    // at the box edges is refreshed too.
    connect(model, &ResultsTableModel::checksChanged, viewport(),
            [this] { viewport()->update(boxRect().adjusted(-2, -2, 2, 2)); });
}

QRect ResultsHeaderView::boxRectIn(const QRect& section) const
{
    // The box sits kBoxMargin pixels in from the section's left edge and is centred vertically,
    // then moved down one pixel.
    return QRect(section.left() + kBoxMargin, section.center().y() - kBoxSize / 2 + 1, kBoxSize,
                 kBoxSize);
}

QRect ResultsHeaderView::boxRect() const
{
    const int section = ResultsTableModel::kName;
    // Uses the Name section's current viewport position and width, so the box follows scrolling
    // and column resizing.
    return boxRectIn(QRect(sectionViewportPosition(section), 0, sectionSize(section), height()));
}

void ResultsHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Other sections, and the Name section before a model is set, are painted with no box.
    if (logicalIndex != ResultsTableModel::kName || !m_results) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The title moves right of the box: paint the section with an indent.
    painter->save();
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // Six spaces push the title clear of the box, which takes kBoxMargin + kBoxSize = 20 pixels.
    option.text = QStringLiteral("      ") + option.text;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    QStyleOptionButton box;
    box.rect = boxRectIn(rect);
    box.state = QStyle::State_Enabled |
                (m_results->headerImage() == ResultsTableModel::kHeaderChecked ? QStyle::State_On
                                                                               : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

void ResultsHeaderView::mousePressEvent(QMouseEvent* event)
{
    // Only a left press inside the box counts; any other press goes to the base class and may sort
    // or select.
    m_pressedOnBox = m_results && event->button() == Qt::LeftButton &&
                     boxRect().contains(event->position().toPoint());
    if (!m_pressedOnBox)
        QHeaderView::mousePressEvent(event);
}

void ResultsHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressedOnBox) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    m_pressedOnBox = false;
    // A press on the box followed by a release outside it does nothing.
    if (boxRect().contains(event->position().toPoint()))
        m_results->toggleHeaderImage();
}

} // namespace veridon::ui
