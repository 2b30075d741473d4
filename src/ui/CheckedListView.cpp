/*
 * Wraps a QStandardItemModel owned by the view, one item per cell, with the check box and hidden
 * value both on the column-0 item. Row methods read and write that item directly, so row numbers
 * must be in range; only text tolerates a missing cell and returns an empty string.
 */
#include "ui/CheckedListView.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>

namespace veridon::ui {

CheckedListView::CheckedListView(const QString& name, const QStringList& columns,
                                 const QList<int>& columnWidths, QWidget* parent)
    : QTreeView(parent), m_model(new QStandardItemModel(0, int(columns.size()), this))
{
    setObjectName(name);
    m_model->setHorizontalHeaderLabels(columns);
    setModel(m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    // Columns past the given widths keep the default width, and the last column stretches to fill
    // the view.
    for (int i = 0; i < columnWidths.size(); ++i)
        setColumnWidth(i, columnWidths[i]);
    header()->setStretchLastSection(true);
}

void CheckedListView::clear()
{
    m_model->removeRows(0, m_model->rowCount());
}

void CheckedListView::addRow(const QStringList& texts, const QString& hidden)
{
    QList<QStandardItem*> items;
    for (const QString& text : texts) {
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        item->setToolTip(text);
        items.append(item);
    }
    // texts must not be empty: the first item carries the check box and, under Qt::UserRole, the
    // hidden value.
    items.first()->setCheckable(true);
    items.first()->setCheckState(Qt::Unchecked);
    items.first()->setData(hidden, Qt::UserRole);
    m_model->appendRow(items);
}

void CheckedListView::removeRow(int row)
{
    m_model->removeRow(row);
}

int CheckedListView::rowCount() const
{
    return m_model->rowCount();
}

QString CheckedListView::text(int row, int column) const
{
    const QStandardItem* item = m_model->item(row, column);
    return item ? item->text() : QString();
}

QString CheckedListView::hidden(int row) const
{
    // Reads back the value addRow stored under Qt::UserRole on column 0.
    return m_model->item(row, 0)->data(Qt::UserRole).toString();
}

bool CheckedListView::isChecked(int row) const
{
    return m_model->item(row, 0)->checkState() == Qt::Checked;
}

void CheckedListView::setChecked(int row, bool checked)
{
    m_model->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckedListView::setAllChecked(bool checked)
{
    for (int row = 0; row < rowCount(); ++row)
        setChecked(row, checked);
}

bool CheckedListView::anyChecked() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (isChecked(row))
            return true;
    }
    return false;
}

int CheckedListView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection gives at most one selected row, so the first is the only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CheckedListView::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first so the click has already moved the selection when selectedRow is
    // checked for the menu.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton && m_menu && selectedRow() >= 0)
        m_menu->popup(event->globalPosition().toPoint());
    // Emitted for every button, whether or not the menu popped up.
    Q_EMIT mousePressed();
}

void CheckedListView::mouseReleaseEvent(QMouseEvent* event)
{
    // A check box changes on release.
    QTreeView::mouseReleaseEvent(event);
    // Emitted again after release so listeners see the check state the release just toggled.
    Q_EMIT mousePressed();
}

} // namespace veridon::ui
