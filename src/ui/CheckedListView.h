#pragma once

#include <QList>
#include <QStringList>
#include <QTreeView>

class QMenu;
class QStandardItemModel;

namespace veridon::ui {

// A report list with a check box on each row and whole-row selection, read
// only: the quarantine and ignore lists of the options dialog. Each row keeps
// one hidden value beside its columns. A right click on a row pops up the
// list's menu; every mouse press on the list is reported once the view has
// handled it, so buttons can follow the selection and the check marks.
class CheckedListView : public QTreeView
{
    Q_OBJECT
public:
    CheckedListView(const QString& name, const QStringList& columns, const QList<int>& columnWidths,
                    QWidget* parent = nullptr);

    void clear();
    void addRow(const QStringList& texts, const QString& hidden);
    void removeRow(int row);
    int rowCount() const;
    QString text(int row, int column) const;
    QString hidden(int row) const;
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    bool anyChecked() const;
    // The selected row, or -1.
    int selectedRow() const;
    void setMenu(QMenu* menu) { m_menu = menu; }

Q_SIGNALS:
    void mousePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStandardItemModel* m_model;
    QMenu* m_menu = nullptr;
};

} // namespace veridon::ui
