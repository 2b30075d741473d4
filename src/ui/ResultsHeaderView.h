#pragma once

#include <QHeaderView>

namespace veridon::ui {

class ResultsTableModel;

// The results list's header: the "Name" section carries the check box that
// stands for the whole list (image 3 none checked, 4 all checked). A click on
// the box toggles it; a click elsewhere on a section sorts by that column.
class ResultsHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit ResultsHeaderView(QWidget* parent = nullptr);

    void setResultsModel(ResultsTableModel* model);
    // Where the box is drawn, in header coordinates.
    QRect boxRect() const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect boxRectIn(const QRect& section) const;

    ResultsTableModel* m_results = nullptr;
    bool m_pressedOnBox = false;
};

} // namespace veridon::ui
