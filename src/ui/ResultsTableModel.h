#pragma once

#include "engine/session/ResultsModel.h"

#include <QAbstractTableModel>
#include <QPixmap>

namespace veridon {
class TIgnore;
}

namespace veridon::ui {

// The results list as an item model over the core's ResultsModel, so that a
// scan with a hundred thousand detections costs one row of data each and no
// widget item. Columns: Name, Type, Description, then the two sub-items the
// list does not show (extra data, id code). A row's image index is its state:
// 0 removed, 1 and 2 the detection's risk level.
class ResultsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        kName,
        kType,
        kDescription,
        kExtra,
        kIdCode,
        kColumnCount
    };
    // Images of the "Name" header: no row checked, every row checked.
    static constexpr int kHeaderUnchecked = 3;
    static constexpr int kHeaderChecked = 4;
    static constexpr int kRemovedImage = 0;

    explicit ResultsTableModel(ResultsModel& results, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    void sort(int column, Qt::SortOrder order) override;

    const ResultRow& row(int index) const { return m_results.rows()[size_t(index)]; }

    // The scan's hand-over (duplicate and white-list tests of the core);
    // returns whether a row was added.
    bool addDetection(const TDetectionRecord& record);
    // Rows the scan thread's own model already accepted, in one insertion.
    void appendRows(std::vector<ResultRow> rows);
    // A row's caption and state as removal left them.
    struct RowState
    {
        std::size_t row;
        QString caption;
        int imageIndex;
    };
    void applyRowStates(const std::vector<RowState>& states);
    // Takes out the rows the ignore list holds; returns how many.
    qsizetype dropIgnored(const TIgnore& ignore);
    void clear();
    void removeResult(int index);
    // Lets the view know rows that the core changed behind the model (the
    // removal marks rows as removed).
    void refreshAll();

    void setAllChecked(bool checked);
    void invertChecks();
    // Before a removal: nothing already removed is removed twice.
    void uncheckRemoved();
    // After a removal the check marks show what was removed.
    void checkExactlyRemoved();

    bool anyCheckedNotRemoved() const;
    bool anyNotRemoved() const;
    int removedCount() const;

    int headerImage() const { return m_headerImage; }
    // A click on the header's box: 3 becomes 4 and checks every row, 4 becomes
    // 3 and unchecks every row.
    void toggleHeaderImage();

Q_SIGNALS:
    // After every change of check marks, with the header image already updated.
    void checksChanged();

private:
    void updateHeaderImage();
    void announceChecks();
    void checksDidChange();
    const QPixmap& stateImage(int imageIndex) const;

    ResultsModel& m_results;
    QString m_headers[kColumnCount];
    int m_headerImage = kHeaderChecked;
    mutable QPixmap m_stateImages[3];
};

} // namespace veridon::ui
