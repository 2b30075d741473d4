/*
 * Presents the core's ResultsModel row vector as a five-column Qt table model, reading each cell
 * directly from the stored rows. Every change of check marks passes through checksDidChange, which
 * recomputes the header image and emits checksChanged for the header view to repaint its box. Row
 * insertions, removals and resets are wrapped in the matching begin/end calls so that views and
 * persistent indexes stay in step. Sorting reorders the shared row vector itself and remaps
 * persistent indexes.
 */
#include "ui/ResultsTableModel.h"

#include "app/ScanWorkflow.h"
#include "ui/Colors.h"
#include "ui/Icons.h"

#include <QFont>
#include <algorithm>
#include <numeric>

namespace veridon::ui {
namespace {

// Returns a reference into the row, so no text is copied; any column past kExtra yields the id
// code.
const QString& textOf(const ResultRow& row, int column)
{
    switch (column) {
    case ResultsTableModel::kName:
        return row.caption;
    case ResultsTableModel::kType:
        return row.record.typeText;
    case ResultsTableModel::kDescription:
        return row.record.objectText;
    case ResultsTableModel::kExtra:
        return row.record.extraText;
    default:
        return row.record.idCode;
    }
}

// Image 0 gives green, 1 orange, and 2 or any other value dark red.
QColor nameColour(int imageIndex)
{
    switch (imageIndex) {
    case 0:
        return fromColorRef(Palette::kGreen);
    case 1:
        return fromColorRef(Palette::kOrange);
    default:
        return fromColorRef(Palette::kDarkRed);
    }
}

// The text's case-folded form, as QString::toCaseFolded gives it. Folding
// plain ASCII only lowers A-Z: that is done here without Unicode's tables,
// which cost a sort of a hundred thousand rows most of its time.
QString foldedKey(const QString& text)
{
    // Scans once: the first unit at or above 0x80 hands the whole text to toCaseFolded, otherwise
    // it notes whether any A-Z occurs.
    bool hasUpper = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80)
            return text.toCaseFolded();
        hasUpper = hasUpper || (unit >= u'A' && unit <= u'Z');
    }
    // Pure lowercase ASCII needs no folding and is returned as it stands.
    if (!hasUpper)
        return text;
    // Example: "Trojan.X" becomes "trojan.x"; "Ärger" has left through toCaseFolded before this
    // point.
    QString key = text;
    for (QChar& c : key)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    return key;
}

} // namespace

ResultsTableModel::ResultsTableModel(ResultsModel& results, QObject* parent)
    : QAbstractTableModel(parent),
      m_results(results), m_headers{QStringLiteral("Name"), QStringLiteral("Type"),
                                    QStringLiteral("Description"), QStringLiteral("Extra"),
                                    QStringLiteral("ID")}
{
    // Sets the header image from the rows that the ResultsModel already holds.
    updateHeaderImage();
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_results.rows().size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end give an empty value rather than indexing out of the vector.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ResultRow& result = row(index.row());
    const bool name = index.column() == kName;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return textOf(result, index.column());
    case Qt::CheckStateRole:
        return name ? QVariant(result.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DecorationRole:
        return name ? QVariant(stateImage(result.imageIndex)) : QVariant();
    case Qt::ForegroundRole:
        // Only the Name column takes the state colour; every other column is black.
        return name ? nameColour(result.imageIndex) : QColor(Qt::black);
    case Qt::FontRole:
        if (name) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        // The stripe depends on the row index, so removals re-announce the background of the rows
        // that follow.
        return fromColorRef(index.row() % 2 == 0 ? Palette::kEvenRow : Palette::kOddRow);
    default:
        return {};
    }
}

bool ResultsTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != kName)
        return false;
    // Any value other than Qt::Checked, PartiallyChecked included, unchecks the row.
    m_results.rows()[size_t(index.row())].checked = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // Recomputes the header image, which may change to all or none after this single click.
    checksDidChange();
    return true;
}

Qt::ItemFlags ResultsTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the Name column carries a check box, matching the CheckStateRole answer in data.
    if (index.column() == kName)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount ||
        role != Qt::DisplayRole)
        return {};
    // Only DisplayRole is answered, although setHeaderData also accepts EditRole.
    return m_headers[section];
}

bool ResultsTableModel::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headers[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

void ResultsTableModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range column, such as -1 for no sort column, leaves the order untouched.
    if (column < 0 || column >= kColumnCount)
        return;
    std::vector<ResultRow>& rows = m_results.rows();
    // Folding each text once keeps a sort of a hundred thousand rows quick.
    std::vector<QString> keys;
    // Each text is folded once here instead of once per comparison.
    keys.reserve(rows.size());
    for (const ResultRow& result : rows)
        keys.push_back(foldedKey(textOf(result, column)));
    // A permutation of row indices is sorted, so the rows themselves move only once.
    std::vector<int> sequence(rows.size());
    std::iota(sequence.begin(), sequence.end(), 0);
    // stable_sort keeps equal keys in their previous order. Descending swaps the operands rather
    // than reversing, so ties stay stable in both directions. Example: keys "b","a","b" ascending
    // give sequence 1,0,2.
    std::stable_sort(sequence.begin(), sequence.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? keys[size_t(a)] < keys[size_t(b)]
                                           : keys[size_t(b)] < keys[size_t(a)];
    });

    // The signal must come before the rows move so that views can record their persistent indexes.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<ResultRow> sorted;
    sorted.reserve(rows.size());
    // newRowOf is the inverse permutation: for sequence 1,0,2 it holds 1,0,2, meaning old row 0 is
    // now row 1.
    std::vector<int> newRowOf(rows.size());
    for (size_t i = 0; i < sequence.size(); ++i) {
        sorted.push_back(std::move(rows[size_t(sequence[i])]));
        newRowOf[size_t(sequence[i])] = int(i);
    }
    rows = std::move(sorted);
    // Selection and current-item indexes are moved to the new rows, so they stay on the same
    // detections.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.isValid() ? this->index(newRowOf[size_t(index.row())], index.column())
                                     : QModelIndex());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ResultsTableModel::addDetection(const TDetectionRecord& record)
{
    // The core decides (duplicates, white list) and appends; the row is taken
    // back for a moment so that the view hears of it before it exists.
    if (!m_results.add(record))
        return false;
    // The row is popped here, so `at` below equals the size before the addition.
    ResultRow added = std::move(m_results.rows().back());
    m_results.rows().pop_back();
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_results.rows().push_back(std::move(added));
    endInsertRows();
    // A new row comes checked: all checked stays all checked, none checked
    // becomes mixed and keeps its image, so the header needs no walk.
    Q_EMIT checksChanged();
    return true;
}

// The rows are taken by value and moved into the model's vector, not copied.
void ResultsTableModel::appendRows(std::vector<ResultRow> rows)
{
    if (rows.empty())
        return;
    const int first = rowCount();
    // Example: 10 existing rows plus 3 new gives rows 10 to 12. The empty check above keeps last
    // from falling below first.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    auto& own = m_results.rows();
    own.insert(own.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
    endInsertRows();
    // New rows come checked; the header image follows the whole list.
    checksDidChange();
}

void ResultsTableModel::applyRowStates(const std::vector<RowState>& states)
{
    auto& rows = m_results.rows();
    // first starts past the end and last at -1, so if no state is applied, last < first and no
    // signal is sent.
    int first = rowCount();
    int last = -1;
    for (const RowState& state : states) {
        // States naming rows that no longer exist are skipped.
        if (state.row >= rows.size())
            continue;
        rows[state.row].caption = state.caption;
        rows[state.row].imageIndex = state.imageIndex;
        first = std::min(first, int(state.row));
        last = std::max(last, int(state.row));
    }
    // One dataChanged covers the span from the lowest to the highest touched row across all
    // columns. Check marks are untouched here, so the header image is not recomputed.
    if (last >= first)
        Q_EMIT dataChanged(index(first, 0), index(last, kColumnCount - 1));
}

qsizetype ResultsTableModel::dropIgnored(const TIgnore& ignore)
{
    // dropIgnoredRows may take out rows anywhere, so a full reset is announced instead of per-row
    // removals.
    beginResetModel();
    const qsizetype dropped = dropIgnoredRows(m_results.rows(), ignore);
    endResetModel();
    checksDidChange();
    return dropped;
}

void ResultsTableModel::clear()
{
    beginResetModel();
    m_results.clear();
    endResetModel();
    checksDidChange();
}

void ResultsTableModel::removeResult(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    beginRemoveRows({}, index, index);
    m_results.rows().erase(m_results.rows().begin() + index);
    endRemoveRows();
    // The alternating colours follow the row index.
    if (index < rowCount())
        Q_EMIT dataChanged(this->index(index, 0), this->index(rowCount() - 1, kColumnCount - 1),
                           {Qt::BackgroundRole});
    checksDidChange();
}

void ResultsTableModel::refreshAll()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
    checksDidChange();
}

void ResultsTableModel::setAllChecked(bool checked)
{
    // All rows change before a single announcement, instead of one signal per row.
    for (ResultRow& result : m_results.rows())
        result.checked = checked;
    announceChecks();
}

void ResultsTableModel::invertChecks()
{
    for (ResultRow& result : m_results.rows())
        result.checked = !result.checked;
    announceChecks();
}

void ResultsTableModel::uncheckRemoved()
{
    for (ResultRow& result : m_results.rows())
        if (result.imageIndex == kRemovedImage)
            result.checked = false;
    announceChecks();
}

void ResultsTableModel::checkExactlyRemoved()
{
    for (ResultRow& result : m_results.rows())
        result.checked = result.imageIndex == kRemovedImage;
    announceChecks();
}

bool ResultsTableModel::anyCheckedNotRemoved() const
{
    const auto& rows = m_results.rows();
    return std::any_of(rows.begin(), rows.end(), [](const ResultRow& result) {
        return result.checked && result.imageIndex != kRemovedImage;
    });
}

bool ResultsTableModel::anyNotRemoved() const
{
    const auto& rows = m_results.rows();
    return std::any_of(rows.begin(), rows.end(),
                       [](const ResultRow& result) { return result.imageIndex != kRemovedImage; });
}

int ResultsTableModel::removedCount() const
{
    const auto& rows = m_results.rows();
    return int(std::count_if(rows.begin(), rows.end(), [](const ResultRow& result) {
        return result.imageIndex == kRemovedImage;
    }));
}

void ResultsTableModel::toggleHeaderImage()
{
    // Flips only between the two stored images; the rows then follow the new image, whatever mix
    // they held.
    m_headerImage = m_headerImage == kHeaderUnchecked ? kHeaderChecked : kHeaderUnchecked;
    setAllChecked(m_headerImage == kHeaderChecked);
}

void ResultsTableModel::updateHeaderImage()
{
    const auto& rows = m_results.rows();
    // An empty list is both; "all checked" wins.
    if (std::all_of(rows.begin(), rows.end(), [](const ResultRow& r) { return r.checked; }))
        m_headerImage = kHeaderChecked;
    else if (std::none_of(rows.begin(), rows.end(), [](const ResultRow& r) { return r.checked; }))
        m_headerImage = kHeaderUnchecked;
}

void ResultsTableModel::announceChecks()
{
    // One signal covers the Name column of every row, limited to the check-state role.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, kName), index(rowCount() - 1, kName), {Qt::CheckStateRole});
    checksDidChange();
}

void ResultsTableModel::checksDidChange()
{
    updateHeaderImage();
    Q_EMIT checksChanged();
}

const QPixmap& ResultsTableModel::stateImage(int imageIndex) const
{
    static const char* const kNames[] = {"removed", "risk-low", "risk-high"};
    // Negative indices use slot 0 and indices above 2 use slot 2. Each pixmap is loaded at 16
    // pixels on first use and then kept in the mutable cache.
    const int slot = std::clamp(imageIndex, 0, 2);
    if (m_stateImages[slot].isNull())
        m_stateImages[slot] = Icons::pixmap(QLatin1String(kNames[slot]), 16);
    return m_stateImages[slot];
}

} // namespace veridon::ui
