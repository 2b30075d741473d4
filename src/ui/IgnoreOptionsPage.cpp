/*
 * Builds the ignore-list options page: a checked list with a popup menu and a Delete button,
 * working on a TIgnore. showContent refills the list from the entries, and each row keeps its
 * whole entry as hidden text. deleteChecked removes the checked rows, saving after each one.
 * goToSelected passes the selected row's type and description to goToEntry.
 */
#include "ui/IgnoreOptionsPage.h"

#include "app/IgnoreEntryParts.h"
#include "app/TIgnore.h"
#include "ui/CheckedListView.h"
#include "ui/Confirm.h"
#include "ui/ShellActions.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <stdexcept>

namespace veridon::ui {

IgnoreOptionsPage::IgnoreOptionsPage(TIgnore* ignore, Environment& environment, QWidget* parent)
    : OptionsPage(parent), m_ignore(ignore), m_environment(environment),
      m_list(new CheckedListView(QStringLiteral("ListView_Ignore"),
                                 {QStringLiteral("Type"), QStringLiteral("Description")}, {120},
                                 this)),
      m_delete(new QPushButton(QStringLiteral("Delete"), this))
{
    setObjectName(QStringLiteral("PageTab_Ignore"));
    m_delete->setObjectName(QStringLiteral("Button_ignore_Delete"));
    // Delete starts disabled and is re-evaluated only on a mouse press in the list.
    m_delete->setEnabled(false);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu_Ignore"));
    // Adds a menu action and gives it its object name.
    const auto item = [menu](const char* name, const char* text) {
        QAction* action = menu->addAction(QLatin1String(text));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    connect(item("MenuItem_DeletetheIgnore", "Delete"), &QAction::triggered, this,
            &IgnoreOptionsPage::deleteChecked);
    connect(item("MenuItem_Gotoentry", "Go to entry"), &QAction::triggered, this,
            &IgnoreOptionsPage::goToSelected);
    menu->addSeparator();
    connect(item("MenuItem_ignoreSelectAll", "Select All"), &QAction::triggered, this,
            [this] { m_list->setAllChecked(true); });
    connect(item("MenuItem_ignoreDeselectAll", "Deselect All"), &QAction::triggered, this,
            [this] { m_list->setAllChecked(false); });
    m_list->setMenu(menu);

    connect(m_list, &CheckedListView::mousePressed, this,
            [this] { m_delete->setEnabled(m_list->selectedRow() >= 0); });
    connect(m_delete, &QPushButton::clicked, this, &IgnoreOptionsPage::deleteChecked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}

void IgnoreOptionsPage::showContent()
{
    m_list->clear();
    if (!m_ignore)
        return;
    // Entries that split into nothing are skipped; an entry with one part shows an empty
    // description.
    for (const QString& entry : m_ignore->keys()) {
        const QStringList parts = splitIgnoreEntry(entry);
        if (parts.isEmpty())
            continue;
        // The entry itself is kept: deleting removes exactly that line.
        m_list->addRow({parts.value(0), parts.value(1)}, entry);
    }
}

void IgnoreOptionsPage::deleteChecked()
{
    if (!m_ignore)
        return;
    // Rows are walked from last to first, so removing a row does not shift the rows still to be
    // visited.
    for (int row = m_list->rowCount() - 1; row >= 0; --row) {
        if (!m_list->isChecked(row))
            continue;
        const QString entry = m_list->hidden(row);
        m_ignore->Remove(entry);
        try {
            // Each deletion is saved on its own; a failure stops the loop with earlier deletions
            // already saved, and this row and the remaining checked rows stay listed.
            m_ignore->Save();
        } catch (const std::runtime_error& error) {
            // The file still holds the entry: so does the list, and the user is told.
            m_ignore->Add(entry);
            // The message is the exception's text, read as local 8-bit.
            inform(window(), QStringLiteral("Teliq Veridon"), QString::fromLocal8Bit(error.what()));
            return;
        }
        m_list->removeRow(row);
    }
}

void IgnoreOptionsPage::goToSelected()
{
    const int row = m_list->selectedRow();
    // Nothing happens when no row is selected.
    if (row >= 0)
        goToEntry(m_environment, m_list->text(row, 0), m_list->text(row, 1));
}

} // namespace veridon::ui
