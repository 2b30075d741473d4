/*
 * Options page that lists quarantined objects and restores or deletes them through
 * QuarantineStore. showContent rebuilds the list from the store, and both actions call it at the
 * end, so after every attempt, successful or not, the list and buttons match the store. Each row
 * keeps the object's id as hidden data, and Restore and Delete receive that id. Store failures
 * arrive as EQuarantine and are shown in a message box; they are not passed on.
 */
#include "ui/QuarantineOptionsPage.h"

#include "platform/Environment.h"
#include "store/QuarantineStore.h"
#include "ui/CheckedListView.h"
#include "ui/Confirm.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace veridon::ui {
namespace {

// Column order matches the headers given to the list; restoreSelected reads the kPath column back.
enum Column
{
    kVirusName,
    kPath,
    kDealTime,
};

const QString kCaption = QStringLiteral("Teliq Veridon");

// The save dialog of a restore, proposing the object's former folder and name
// and filtering on its extension. Empty when cancelled.
QString chooseRestorePath(QWidget* owner, const QString& hostPath)
{
    // E.g. hostPath "/x/a/setup.exe" gives suffix "exe" and filter "*.exe"; a name without an
    // extension gives the filter "*" and an empty default suffix.
    const QFileInfo former(hostPath);
    const QString suffix = former.suffix();
    const QString filter = QStringLiteral("*") + (suffix.isEmpty() ? QString() : u'.' + suffix);
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("SaveDialog_Quarantine"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A missing former folder leaves the dialog where it was.
    if (former.absoluteDir().exists())
        dialog.setDirectory(former.absolutePath());
    dialog.selectFile(former.fileName());
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    // The question is ours, not the dialog's, so it is asked whatever dialog
    // the desktop provides, and for a link in the chosen place too.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancel, or no selection, returns an empty string, which the caller treats as no restore.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().first();
    const QFileInfo existing(chosen);
    // isSymLink is checked too because exists() follows the link and is false for a dangling one.
    // No is the default answer, and anything but Yes cancels.
    if ((existing.exists() || existing.isSymLink()) &&
        QMessageBox::question(owner, dialog.windowTitle(),
                              QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                  .arg(existing.fileName()),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return {};
    return chosen;
}

} // namespace

QuarantineOptionsPage::QuarantineOptionsPage(const QString& quarantineFolder,
                                             Environment& environment, QWidget* parent)
    : OptionsPage(parent), m_folder(quarantineFolder), m_environment(environment),
      m_list(new CheckedListView(
          QStringLiteral("ListView_Quarantine"),
          {QStringLiteral("Virus Name"), QStringLiteral("Path"), QStringLiteral("Quarantine Time")},
          {150, 220, 130}, this)),
      m_restore(new QPushButton(QStringLiteral("Restore"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete"), this))
{
    setObjectName(QStringLiteral("PageTab_Quarantine"));
    m_restore->setObjectName(QStringLiteral("Button_Quarantine_Restore"));
    // Restore starts disabled until a row is selected; after that, updateButtons and showContent
    // set both buttons.
    m_restore->setEnabled(false);
    m_delete->setObjectName(QStringLiteral("Button_Quarantine_Delete"));

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu_Quarantine"));
    const auto item = [menu](const char* name, const char* text) {
        QAction* action = menu->addAction(QLatin1String(text));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    connect(item("MenuItem_Restore", "Restore"), &QAction::triggered, this,
            &QuarantineOptionsPage::restoreSelected);
    connect(item("MenuItem_Delete", "Delete"), &QAction::triggered, this,
            &QuarantineOptionsPage::deleteChecked);
    menu->addSeparator();
    connect(item("MenuItem_SelectAll", "Select All"), &QAction::triggered, this,
            &QuarantineOptionsPage::selectAll);
    connect(item("MenuItem_DeselectAll", "Deselect All"), &QAction::triggered, this,
            &QuarantineOptionsPage::deselectAll);
    m_list->setMenu(menu);

    // Between refreshes, the button state follows the list's mousePressed signal.
    connect(m_list, &CheckedListView::mousePressed, this, &QuarantineOptionsPage::updateButtons);
    connect(m_restore, &QPushButton::clicked, this, &QuarantineOptionsPage::restoreSelected);
    connect(m_delete, &QPushButton::clicked, this, &QuarantineOptionsPage::deleteChecked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restore);
    buttons->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}

void QuarantineOptionsPage::showContent()
{
    // Cleared first, so a failing store leaves an empty list rather than stale rows.
    m_list->clear();
    try {
        QuarantineStore store(m_folder, m_environment);
        store.ensureIndex();
        for (const QuarantineEntry& entry : store.List())
            m_list->addRow({entry.virusName, entry.path, entry.dealTime}, entry.id);
    } catch (const EQuarantine& failure) {
        showFailure(failure);
    }
    // A rebuild leaves no row selected, so Restore is off; Delete is on whenever rows exist, even
    // if none is checked.
    m_restore->setEnabled(false);
    m_delete->setEnabled(m_list->rowCount() > 0);
}

void QuarantineOptionsPage::restoreSelected()
{
    // The row is -1 when nothing is selected, and nothing happens then.
    const int row = m_list->selectedRow();
    if (row < 0)
        return;
    const QString hostPath =
        chooseRestorePath(window(), m_environment.files().toHostPath(m_list->text(row, kPath)));
    if (hostPath.isEmpty())
        return;
    // The dialog asked before naming an existing file (or a link in its place);
    // anything else there is never replaced.
    const QFileInfo chosen(hostPath);
    // Taken now, while the state matches what the dialog confirmed, and passed to Restore as its
    // replace flag.
    const bool replace = chosen.exists() || chosen.isSymLink();
    try {
        // Converted back to the path form the store takes; an empty result means no drive holds
        // the location, and it is reported like a failed restore.
        const QString target = windowsPathOfHostFile(m_environment.files(), hostPath);
        if (target.isEmpty())
            throw EQuarantine(QuarantineStore::kRestoreFailed,
                              QStringLiteral("no drive holds %1").arg(hostPath));
        QuarantineStore(m_folder, m_environment).Restore(m_list->hidden(row), target, replace);
    } catch (const EQuarantine& failure) {
        showFailure(failure);
    }
    // Refreshes whether the restore succeeded, failed or threw.
    showContent();
}

void QuarantineOptionsPage::deleteChecked()
{
    QuarantineStore store(m_folder, m_environment);
    try {
        // Walks from the last row to the first. No rows leave the list during the loop;
        // showContent rebuilds it afterwards.
        for (int row = m_list->rowCount() - 1; row >= 0; --row) {
            if (!m_list->isChecked(row))
                continue;
            const QString id = m_list->hidden(row);
            // An invalid id or a missing object file is reported, its entry kept, and the loop
            // moves on to the next checked row.
            if (!QuarantineStore::validId(id) || !QFileInfo(store.objectPath(id)).isFile()) {
                inform(window(), kCaption, QuarantineStore::kObjectMissing);
                continue;
            }
            // Each notice Delete returns is shown in turn; a thrown EQuarantine skips all
            // remaining rows.
            for (const QString& notice : store.Delete(id))
                inform(window(), kCaption, notice);
        }
    } catch (const EQuarantine& failure) {
        showFailure(failure);
    }
    showContent();
}

void QuarantineOptionsPage::selectAll()
{
    m_list->setAllChecked(true);
}

void QuarantineOptionsPage::deselectAll()
{
    m_list->setAllChecked(false);
}

void QuarantineOptionsPage::updateButtons()
{
    m_restore->setEnabled(m_list->selectedRow() >= 0);
    // Delete follows the check marks, Restore the selection.
    m_delete->setEnabled(m_list->anyChecked());
}

void QuarantineOptionsPage::showFailure(const EQuarantine& failure)
{
    // The fixed message first; what caused it below, for whoever has to act.
    QString text = failure.message();
    // E.g. message "X" with cause "Y" gives "X\n\nY"; an empty cause adds nothing.
    if (!failure.cause().isEmpty())
        text += QStringLiteral("\n\n") + failure.cause();
    inform(window(), kCaption, text);
}

} // namespace veridon::ui
