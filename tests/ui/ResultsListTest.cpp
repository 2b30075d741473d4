/*
 * Tests the scan results list: a ResultsTableModel built over a ResultsModel and shown in a
 * ScanResultView. The tests read cell data by role, and check the Remove button, the header check
 * box, the popup menu entries and sorting. Members are constructed in declaration order, and each
 * of the three is built from the one before it. SetUp shows the view before every test, so the
 * click helpers work on laid-out rows. Some tests change state with real mouse clicks. Others
 * write straight into m_results rows and then call a model method, reading check states, header
 * image and button state back after each step.
 */
#include "support/QtPrinting.h"
#include "ui/ResultsHeaderView.h"
#include "ui/ResultsTableModel.h"
#include "ui/ScanResultView.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::ui;

namespace {

// Every text field carries n, so distinct n give distinct rows and a repeated n gives a duplicate.
// For example, detection(7) yields name "Threat7", object "C:\found\7.exe", extra "extra7", id
// "9-7" and risk 2.
TDetectionRecord detection(int n, int risk = 2, const char* type = "File")
{
    return TDetectionRecord{QStringLiteral("Threat%1").arg(n),
                            QLatin1String(type),
                            QStringLiteral("C:\\found\\%1.exe").arg(n),
                            QStringLiteral("extra%1").arg(n),
                            QStringLiteral("9-%1").arg(n),
                            risk};
}

class ResultsListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_view.resize(640, 400);
        m_view.show();
        // The click helpers take item and header geometry from the live view, so the window must
        // be exposed before any test clicks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    void fill(int rows)
    {
        // Even n gets risk 2 and odd n gets risk 1, so fill(3) gives risks 2, 1, 2; the colour
        // test depends on this pattern.
        for (int n = 0; n < rows; ++n)
            m_model.addDetection(detection(n, n % 2 ? 1 : 2));
    }

    QVariant cell(int row, int column, int role) const
    {
        // Reads the model directly rather than the painted view, so every role can be checked
        // without pixel tests.
        return m_model.data(m_model.index(row, column), role);
    }

    QPushButton* removeButton() const
    {
        // Looked up by object name inside the view; the tests dereference the result without a
        // null check.
        return m_view.findChild<QPushButton*>(QStringLiteral("Button_Scan_Repair"));
    }

    QAction* entry(const char* name) const
    {
        return m_view.findChild<QAction*>(QLatin1String(name));
    }

    // Toggles the check box of one row by clicking where the style places the check indicator of a
    // checkable item in column 0.
    void clickRowCheckBox(int row)
    {
        QTreeView* list = m_view.list();
        const QRect rect = list->visualRect(m_model.index(row, 0));
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = rect;
        // These features match a checkable item with an icon and text; with a different set the
        // style may place the indicator elsewhere and the click would miss it.
        option.features = QStyleOptionViewItem::HasCheckIndicator |
                          QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    void clickHeaderBox()
    {
        // The cast assumes the view installed a ResultsHeaderView as the list header, which
        // provides boxRect.
        auto* header = static_cast<ResultsHeaderView*>(m_view.list()->header());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->boxRect().center());
    }

    ResultsModel m_results;
    ResultsTableModel m_model{m_results};
    ScanResultView m_view{m_model};
};

// Columns 3 and 4 hold the extra text and the id code; the model serves them although the view
// hides them.
TEST_F(ResultsListTest, ShowsNameTypeDescriptionAndKeepsTheOtherSubItemsHidden)
{
    m_model.addDetection(detection(7));
    EXPECT_EQ(cell(0, 0, Qt::DisplayRole).toString(), "Threat7");
    EXPECT_EQ(cell(0, 1, Qt::DisplayRole).toString(), "File");
    EXPECT_EQ(cell(0, 2, Qt::DisplayRole).toString(), "C:\\found\\7.exe");
    EXPECT_EQ(cell(0, 3, Qt::DisplayRole).toString(), "extra7");
    EXPECT_EQ(cell(0, 4, Qt::DisplayRole).toString(), "9-7");
    QTreeView* list = m_view.list();
    EXPECT_EQ(list->objectName(), "ListView_Scan_result");
    EXPECT_EQ(list->columnWidth(0), 180);
    EXPECT_EQ(list->columnWidth(1), 100);
    EXPECT_GE(list->columnWidth(2), 265);
    EXPECT_TRUE(list->isColumnHidden(3));
    EXPECT_TRUE(list->isColumnHidden(4));
    EXPECT_EQ(m_model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    // Rows come checked; the same object twice is one row.
    EXPECT_EQ(cell(0, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    // addDetection reports the duplicate by returning false.
    EXPECT_FALSE(m_model.addDetection(detection(7)));
    EXPECT_EQ(m_model.rowCount(), 1);
}

TEST_F(ResultsListTest, TheImageIndexColoursTheBoldNameAndRowsAlternate)
{
    fill(3);
    // Marks row 2 as removed by writing the backing row; data() reads the row when asked, so no
    // refresh is needed for the role checks below.
    m_results.rows()[2].imageIndex = ResultsTableModel::kRemovedImage;
    struct Case
    {
        int row;
        QColor name;
        QColor background;
    };
    // Row 0 has risk 2, row 1 has risk 1, and row 2 has the removed image. Even rows get
    // background E4EEF3 and odd rows white in columns 0 to 2. Only the name column is bold and
    // coloured; the type column is black with no font set.
    const Case cases[] = {
        {0, QColor(0xB4, 0x04, 0x00), QColor(0xE4, 0xEE, 0xF3)}, // risk 2, even row
        {1, QColor(0xFF, 0x99, 0x00), QColor(Qt::white)},        // risk 1, odd row
        {2, QColor(0x00, 0x80, 0x00), QColor(0xE4, 0xEE, 0xF3)}, // removed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(cell(c.row, 0, Qt::ForegroundRole).value<QColor>(), c.name);
        EXPECT_TRUE(cell(c.row, 0, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(cell(c.row, 1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        EXPECT_FALSE(cell(c.row, 1, Qt::FontRole).isValid());
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(cell(c.row, column, Qt::BackgroundRole).value<QColor>(), c.background);
        EXPECT_FALSE(cell(c.row, 0, Qt::DecorationRole).value<QPixmap>().isNull());
    }
    // Colours follow the position, also after a row leaves the list.
    m_model.removeResult(0);
    EXPECT_EQ(cell(0, 0, Qt::BackgroundRole).value<QColor>(), QColor(0xE4, 0xEE, 0xF3));
    EXPECT_EQ(cell(0, 0, Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x99, 0x00));
}

TEST_F(ResultsListTest, RemoveIsEnabledExactlyWhenARowIsCheckedAndNotRemoved)
{
    // Remove needs at least one checked row that is not removed, and no removal running.
    EXPECT_FALSE(removeButton()->isEnabled()); // empty list
    fill(2);
    EXPECT_TRUE(removeButton()->isEnabled());

    // Rows start checked, so these two clicks leave nothing checked.
    clickRowCheckBox(0);
    clickRowCheckBox(1);
    EXPECT_EQ(cell(0, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(removeButton()->isEnabled());

    clickRowCheckBox(1);
    EXPECT_TRUE(removeButton()->isEnabled());
    // A checked row that is already removed does not count.
    m_results.rows()[1].imageIndex = ResultsTableModel::kRemovedImage;
    // The direct write does not notify anyone; refreshAll makes the model announce the change so
    // the view recomputes Remove.
    m_model.refreshAll();
    EXPECT_FALSE(removeButton()->isEnabled());

    // While a removal runs, Remove stays off whatever is checked.
    m_results.rows()[1].imageIndex = 2;
    m_view.setRemoving(true);
    m_model.setAllChecked(true);
    EXPECT_FALSE(removeButton()->isEnabled());
    // The whole list is disabled during a removal, not only the button.
    EXPECT_FALSE(m_view.list()->isEnabled());
    m_view.setRemoving(false);
    EXPECT_TRUE(removeButton()->isEnabled());
}

TEST_F(ResultsListTest, TheHeaderBoxFollowsAllOrNoneAndKeepsItsImageWhenMixed)
{
    // Image 4 goes with all rows checked and image 3 with none checked; a mixed state leaves
    // whichever image was last shown.
    EXPECT_EQ(m_model.headerImage(), 4); // an empty list counts as all checked
    fill(3);
    EXPECT_EQ(m_model.headerImage(), 4);
    clickRowCheckBox(0);
    EXPECT_EQ(m_model.headerImage(), 4); // mixed: the last image stays
    clickRowCheckBox(1);
    clickRowCheckBox(2);
    EXPECT_EQ(m_model.headerImage(), 3);
    clickRowCheckBox(2);
    EXPECT_EQ(m_model.headerImage(), 3); // mixed again

    // The click acts on the current image, not on the rows: 3 checks every row and shows 4, and 4
    // unchecks every row and shows 3.
    clickHeaderBox(); // 3 -> 4 checks every row
    EXPECT_EQ(m_model.headerImage(), 4);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cell(row, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    clickHeaderBox(); // 4 -> 3 unchecks every row
    EXPECT_EQ(m_model.headerImage(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cell(row, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(removeButton()->isEnabled());

    // A click beside the box sorts instead of checking.
    auto* header = m_view.list()->header();
    // A point 40 pixels into section 2 at mid height, which the test expects to fall outside the
    // box; the click sorts by column 2 and leaves the header image at 3.
    const QPoint beside(header->sectionViewportPosition(2) + 40, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, beside);
    EXPECT_EQ(m_model.headerImage(), 3);
    EXPECT_EQ(header->sortIndicatorSection(), 2);
}

TEST_F(ResultsListTest, MenuSelectionEntriesCheckUncheckAndInvert)
{
    fill(3);
    clickRowCheckBox(1);
    // Starting from all checked except row 1, inverting leaves only row 1 checked.
    entry("MenuItem_Result_InversionSelect")->trigger();
    EXPECT_EQ(cell(0, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(cell(1, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(2, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    entry("MenuItem_Result_DeselectAll")->trigger();
    EXPECT_EQ(m_model.headerImage(), 3);
    EXPECT_FALSE(removeButton()->isEnabled());
    entry("MenuItem_Result_SelectAll")->trigger();
    EXPECT_EQ(m_model.headerImage(), 4);
    EXPECT_TRUE(removeButton()->isEnabled());
}

TEST_F(ResultsListTest, TheMenuOpensOnASelectedRowAndGoToEntryOnlyForWhatIsNotRemoved)
{
    fill(2);
    m_results.rows()[1].imageIndex = ResultsTableModel::kRemovedImage;
    QTreeView* list = m_view.list();
    auto* menu = m_view.findChild<QMenu*>(QStringLiteral("PopupMenu_Scan_Result"));
    ASSERT_NE(menu, nullptr);
    // Makes the row current and emits the context-menu signal directly, at a point 20 pixels
    // inside the right edge of the name cell, instead of sending a real right click.
    const auto rightClickOnName = [&](int row) {
        const QRect rect = list->visualRect(m_model.index(row, 0));
        const QPoint onText(rect.right() - 20, rect.center().y());
        list->setCurrentIndex(m_model.index(row, 0));
        Q_EMIT list->customContextMenuRequested(onText);
    };
    rightClickOnName(0);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(entry("MenuItem_Result_GoToEntry")->isEnabled());
    menu->hide();
    rightClickOnName(1);
    ASSERT_TRUE(menu->isVisible());
    // Row 1 carries the removed image, so Go to entry is disabled there.
    EXPECT_FALSE(entry("MenuItem_Result_GoToEntry")->isEnabled());
    menu->hide();

    // Entries that act on one row name the selected row.
    QSignalSpy ignores(&m_view, &ScanResultView::addToIgnoreRequested);
    QSignalSpy lookups(&m_view, &ScanResultView::moreInformationRequested);
    // Each single-row entry emits the current row's index as the first signal argument; here that
    // index is 1.
    list->setCurrentIndex(m_model.index(1, 0));
    entry("MenuItem_Result_AddToIgnore")->trigger();
    entry("MenuItem_Result_MoreInformation")->trigger();
    ASSERT_EQ(ignores.count(), 1);
    EXPECT_EQ(ignores.takeFirst().at(0).toInt(), 1);
    ASSERT_EQ(lookups.count(), 1);
    EXPECT_EQ(lookups.takeFirst().at(0).toInt(), 1);

    // No menu on empty space.
    list->clearSelection();
    // The selection is cleared and the point lies near the bottom of the viewport, below the two
    // rows, so no item is under it.
    Q_EMIT list->customContextMenuRequested(QPoint(5, list->viewport()->height() - 3));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(ResultsListTest, SortingKeepsCheckMarksAndStatesWithTheirRows)
{
    m_model.addDetection(TDetectionRecord{"b", "File", "C:\\b", {}, "9-1", 2});
    m_model.addDetection(TDetectionRecord{"A", "File", "C:\\a", {}, "9-2", 1});
    m_model.addDetection(TDetectionRecord{"c", "File", "C:\\c", {}, "9-3", 2});
    // "b" goes in as row 0; its unchecked mark must travel with it through the sort.
    m_results.rows()[0].checked = false;
    m_view.list()->setCurrentIndex(m_model.index(0, 0)); // "b"
    m_model.sort(0, Qt::AscendingOrder);
    // The order is case-insensitive: "A" < "b" < "c", although 'A' sorts before lower case by
    // code.
    EXPECT_EQ(cell(0, 0, Qt::DisplayRole).toString(), "A");
    EXPECT_EQ(cell(1, 0, Qt::DisplayRole).toString(), "b");
    EXPECT_EQ(cell(1, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // "A" has risk 1, so its orange name moves with it to row 0.
    EXPECT_EQ(cell(0, 0, Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x99, 0x00));
    // The current row follows its record: "b" was row 0 and is row 1 after sorting.
    EXPECT_EQ(m_view.selectedRow(), 1); // the selection moved with "b"
    m_model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(cell(0, 0, Qt::DisplayRole).toString(), "c");
}

TEST_F(ResultsListTest, SortingIgnoresCaseInEveryScript)
{
    // Descriptions in the order they are added, each with its id code.
    const std::vector<std::pair<QString, QString>> added = {
        {QStringLiteral("C:\\Zeta\\b.exe"), "1"},
        {QStringLiteral("c:\\alpha\\A.EXE"), "2"},
        {QStringLiteral("C:\\ÄRGER\\x.dll"), "3"},
        {QStringLiteral("C:\\ärger\\w.dll"), "4"},
        {QStringLiteral("C:\\STRASSE\\s.sys"), "6"},
        {QStringLiteral("C:\\Straße\\s.sys"), "7"}, // ß has no simple folding
        {QStringLiteral("C:\\@\\[z].exe"), "8"},    // signs between the letter ranges
        {QStringLiteral("C:\\_\\y.exe"), "9"},
    };
    // Every description and id differs, so each add is a new row and must return true.
    for (const auto& [description, id] : added)
        ASSERT_TRUE(m_model.addDetection(
            TDetectionRecord{"Threat", "File", description, {}, "9-" + id, 2}));

    // Reads the hidden id-code column, so the order can be checked without comparing the long
    // descriptions.
    const auto idsInOrder = [&] {
        QStringList ids;
        for (int row = 0; row < m_model.rowCount(); ++row)
            ids.append(cell(row, ResultsTableModel::kIdCode, Qt::DisplayRole).toString());
        return ids;
    };
    // Case is folded toward lower case. After "c:\", '@' (0x40) and '_' (0x5F) come before 'a'
    // (0x61); folding to upper case would put 'A' (0x41) ahead of '_'. "strasse" precedes "straße"
    // because 's' (0x73) is below 'ß' (0xDF). "ärger\w" precedes "ärger\x".
    m_model.sort(ResultsTableModel::kDescription, Qt::AscendingOrder);
    // "c:\@", "c:\_" and "c:\alpha" in code order, whatever their case;
    // "ß" and "ä" sort after every ASCII letter.
    EXPECT_EQ(idsInOrder(), QStringList({"9-8", "9-9", "9-2", "9-6", "9-7", "9-1", "9-4", "9-3"}));
    m_model.sort(ResultsTableModel::kDescription, Qt::DescendingOrder);
    // Descending is the exact reverse of ascending, because no two keys compare equal.
    EXPECT_EQ(idsInOrder(), QStringList({"9-3", "9-4", "9-1", "9-7", "9-6", "9-2", "9-9", "9-8"}));
}

TEST_F(ResultsListTest, RemovalMarksTurnIntoCheckMarksOfWhatWasRemoved)
{
    fill(3);
    m_results.rows()[0].imageIndex = ResultsTableModel::kRemovedImage;
    // Clears the checks only on rows with the removed image; row 1 keeps its check.
    m_model.uncheckRemoved();
    EXPECT_EQ(cell(0, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(cell(1, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    m_results.rows()[2].imageIndex = ResultsTableModel::kRemovedImage;
    // Sets each check to match the row's removed state, so rows 0 and 2 end checked and row 1
    // unchecked.
    m_model.checkExactlyRemoved();
    EXPECT_EQ(cell(0, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(1, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(cell(2, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m_model.removedCount(), 2);
    // Every checked row is removed, so Remove stays off although rows are checked.
    EXPECT_FALSE(removeButton()->isEnabled());
}

} // namespace
