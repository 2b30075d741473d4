/*
 * Tests the disk and folder selection dialog against a fixture prefix that has a floppy drive A:
 * and a drive D: pointing at a missing path. The fixture fills the prefix, opens an Environment
 * from it and builds the dialog on that Environment. The tree, its manual node and the information
 * label are all found by object name. run() shows the dialog modally and acts on it from inside
 * its event loop. The tests check which nodes and disks are offered, how the highlighted node
 * picks the information text and the targets, and what a cancel or a second showing keeps.
 */
#include "support/FixturePrefix.h"
#include "ui/LabelNote.h"
#include "ui/TSelectVolumeForm.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;
using namespace veridon::ui;

namespace {

class TargetDialogTest : public ::testing::Test
{
protected:
    TargetDialogTest()
    {
        // All prefix content is added before open(), because the Environment the dialog reads is
        // built from it.
        m_prefix.addStandardLayout();
        m_prefix.addRegistryText(QStringLiteral(
            "[HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\n"
            "\"Personal\"=str(2):\"%USERPROFILE%\\\\Documents\"\n"));
        m_prefix.addDrive(QLatin1Char('a'), m_floppy.path()); // floppies are never offered
        // D: has no volume behind it, so it must not appear among the manual node's disks.
        m_prefix.addDrive(QLatin1Char('d'), QStringLiteral("/nonexistent/veridon-media"));
        m_environment = m_prefix.open();
        m_dialog = std::make_unique<TSelectVolumeForm>(*m_environment);
    }

    QTreeWidget* tree() const
    {
        // Finds the control by object name, so a rename in the dialog makes this return null.
        return m_dialog->findChild<QTreeWidget*>(QStringLiteral("CheckTree_SelectPath"));
    }
    // Top-level index 3 is the manual node, and its children are the disk rows.
    QTreeWidgetItem* manual() const { return tree()->topLevelItem(3); }
    QString information() const
    {
        return m_dialog->findChild<LabelNote*>(QStringLiteral("LabelNote_SelectPath_Info"))->text();
    }

    // Shows the dialog modally, lets `choose` act on it, then presses the button.
    int run(const std::function<void()>& choose, const char* button)
    {
        // With a zero delay and the dialog as context, the lambda runs once exec() has entered its
        // loop; the button click is what makes exec() return.
        QTimer::singleShot(0, m_dialog.get(), [&] {
            choose();
            m_dialog->findChild<QPushButton*>(QLatin1String(button))->click();
        });
        return m_dialog->exec();
    }

    QStringList diskRoots() const
    {
        QStringList roots;
        // Each disk row keeps its root in Qt::UserRole, for example "C:\\".
        for (int i = 0; i < manual()->childCount(); ++i)
            roots.append(manual()->child(i)->data(0, Qt::UserRole).toString());
        return roots;
    }

    // Declared before m_prefix, so the floppy folder exists when the prefix is built and given its
    // path.
    TempDir m_floppy;
    FixturePrefix m_prefix;
    std::unique_ptr<Environment> m_environment;
    // Declared last, so it is destroyed before the Environment it was built from.
    std::unique_ptr<TSelectVolumeForm> m_dialog;
};

// The disk list is read only after one showing, so the rows under the manual node are filled by
// the time the dialog is shown.
TEST_F(TargetDialogTest, OffersTheFourChoicesAndTheFormattedFixedDisks)
{
    ASSERT_EQ(tree()->topLevelItemCount(), 4);
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), "System Area");
    EXPECT_EQ(tree()->topLevelItem(1)->text(0), "User Profile");
    EXPECT_EQ(tree()->topLevelItem(2)->text(0), "My Documents");
    EXPECT_EQ(manual()->text(0), "Manual Selection");
    EXPECT_EQ(information(), "Click “Scan” button to scan System Area.");

    run([] {}, "Button_Cancel");
    // A: is a floppy, D: has no volume behind it.
    EXPECT_EQ(diskRoots(), (QStringList{QStringLiteral("C:\\"), QStringLiteral("Z:\\")}));
    EXPECT_EQ(manual()->child(0)->text(0), "Local Disk (C:)");
    EXPECT_EQ(manual()->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(manual()->isExpanded());
}

TEST_F(TargetDialogTest, TheHighlightedNodeChoosesTheInformationAndTheTargets)
{
    // Without these guards, cases 1 and 2 would expect an empty target, just like System Area, and
    // would prove nothing.
    const ShellFolders& folders = m_environment->shellFolders();
    ASSERT_FALSE(folders.profileFolder().isEmpty());
    ASSERT_FALSE(folders.specialFolder(Csidl::Personal).isEmpty());
    struct Case
    {
        int node;    // top-level node, or -1 for the second disk
        bool checkZ; // check the Z: disk first
        QString text;
        QString targets;
    };
    // Worked cases: {0,true} checks Z: but highlights System Area and gives no targets. {3,true}
    // gives "Z:\\;" with a trailing separator. {-1,true} highlights the unchecked C: row and still
    // gives only Z:, so a disk row counts as the manual choice and only checked disks are listed.
    const Case cases[] = {
        {0, true, QStringLiteral("Click “Scan” button to scan System Area."), QString()},
        {1, false,
         QStringLiteral(
             "Click “Scan” button to scan your personal settings of directories and files"),
         folders.profileFolder()},
        {2, false,
         QStringLiteral("Click “Scan” button to scan your documents, music, pictures and etc."),
         folders.specialFolder(Csidl::Personal)},
        // The choice follows the highlight, not the check marks.
        {3, false,
         QStringLiteral("Select the disks you want to scan, then click “Scan” button to continue."),
         QString()},
        {3, true,
         QStringLiteral("Select the disks you want to scan, then click “Scan” button to continue."),
         QStringLiteral("Z:\\;")},
        {-1, true,
         QStringLiteral("Select the disks you want to scan, then click “Scan” button to continue."),
         QStringLiteral("Z:\\;")},
    };
    // Every case reuses one dialog, and a new showing clears check marks, so the Z: check from
    // case 0 does not reach case 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets.toStdString() + " node " + std::to_string(c.node));
        QString shownInformation;
        const int result = run(
            [&] {
                if (c.checkZ)
                    manual()->child(1)->setCheckState(0, Qt::Checked);
                tree()->setCurrentItem(c.node < 0 ? manual()->child(0)
                                                  : tree()->topLevelItem(c.node));
                // Read while the dialog is still shown, right after the highlight changes.
                shownInformation = information();
            },
            "Button_Scan");
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(shownInformation, c.text);
        EXPECT_EQ(m_dialog->selectedTargets(), c.targets);
    }
}

// The first run checks both disks and gives "C:\\;Z:\\;", in C then Z order, and the second run
// cancels.
TEST_F(TargetDialogTest, CancelKeepsTheLastChoiceAndShowingAgainForgetsCheckMarks)
{
    run(
        [&] {
            manual()->child(0)->setCheckState(0, Qt::Checked);
            manual()->child(1)->setCheckState(0, Qt::Checked);
            tree()->setCurrentItem(manual());
        },
        "Button_Scan");
    EXPECT_EQ(m_dialog->selectedTargets(), "C:\\;Z:\\;");

    // Starts as Checked, so the check also fails if the callback never ran.
    Qt::CheckState seen = Qt::Checked;
    const int result = run(
        [&] {
            seen = manual()->child(0)->checkState(0);
            tree()->setCurrentItem(tree()->topLevelItem(1));
        },
        "Button_Cancel");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(seen, Qt::Unchecked);
    // Highlighting User Profile before Cancel does not replace the targets of the last Scan.
    EXPECT_EQ(m_dialog->selectedTargets(), "C:\\;Z:\\;");
}

} // namespace
