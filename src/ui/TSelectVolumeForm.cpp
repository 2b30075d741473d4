/*
 * Lets the user pick a scan target from four top nodes, the last of which lists the environment's
 * scannable drives with check boxes. The constructor builds the tree, the information note and the
 * buttons. Each showing rebuilds the disk list, so the tree's current node decides the note's
 * text. Scan turns the choice into the selected-targets text and accepts. The constructor must set
 * m_manual before any showEvent, since rebuildDisks hangs the disks under it.
 */
#include "ui/TSelectVolumeForm.h"

#include "app/ScanPlan.h"
#include "platform/Environment.h"
#include "ui/Icons.h"
#include "ui/LabelNote.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace veridon::ui {
namespace {

// The data role under which each disk item keeps its drive root; confirmChoice reads the roots
// back through it.
constexpr int kRootRole = Qt::UserRole;

// The shell's caption of a drive root ("Local Disk (C:)").
QString driveCaption(DriveType type, const QString& root)
{
    // The first two characters of the root, so a root of "C:/" gives "C:" and the caption "Local
    // Disk (C:)"; any type other than Removable gets the local caption.
    const QString letter = root.left(2);
    return (type == DriveType::Removable ? QStringLiteral("Removable Disk (%1)")
                                         : QStringLiteral("Local Disk (%1)"))
        .arg(letter);
}

} // namespace

TSelectVolumeForm::TSelectVolumeForm(const Environment& environment, QWidget* parent)
    : QDialog(parent), m_environment(environment), m_tree(new QTreeWidget(this)),
      m_information(new LabelNote(
          QStringLiteral("LabelNote_SelectPath_Info"),
          {QStringLiteral("Click “Scan” button to scan System Area."),
           QStringLiteral("Click “Scan” button to scan your personal settings of directories and "
                          "files"),
           QStringLiteral("Click “Scan” button to scan your documents, music, pictures and etc."),
           QStringLiteral("Select the disks you want to scan, then click “Scan” button to "
                          "continue.")},
          this)),
      m_scan(new QPushButton(QStringLiteral("Scan"), this))
{
    setObjectName(QStringLiteral("SelectVolumeForm"));
    setWindowTitle(QStringLiteral("Scan"));
    setModal(true);
    resize(400, 380);

    m_tree->setObjectName(QStringLiteral("CheckTree_SelectPath"));
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(20, 20));
    struct TopNode
    {
        const char* caption;
        const char* icon;
    };
    // The order must match kSystemArea to kManualSelection, because selectedIndex returns a top
    // node's position in the tree as its constant.
    const TopNode kTopNodes[] = {{"System Area", "target-system"},
                                 {"User Profile", "target-profile"},
                                 {"My Documents", "target-documents"},
                                 {"Manual Selection", "target-computer"}};
    for (const TopNode& node : kTopNodes) {
        auto* item = new QTreeWidgetItem(m_tree, {QLatin1String(node.caption)});
        item->setIcon(0, Icons::icon(QLatin1String(node.icon)));
    }
    // The fourth node, which parents the disks; rebuildDisks and confirmChoice work through this
    // pointer.
    m_manual = m_tree->topLevelItem(kManualSelection);
    m_tree->setCurrentItem(m_tree->topLevelItem(kSystemArea));
    // Connected after the current item is set, so the initial selection fires nothing; the note is
    // filled explicitly at the end of the constructor.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TSelectVolumeForm::showInformation);

    m_scan->setObjectName(QStringLiteral("Button_Scan"));
    m_scan->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button_Cancel"));
    connect(m_scan, &QPushButton::clicked, this, &TSelectVolumeForm::confirmChoice);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_scan);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_information);
    layout->addLayout(buttons);
    showInformation();
}

void TSelectVolumeForm::showEvent(QShowEvent* event)
{
    // Rebuilt before the base class shows the window, so drives added or removed between showings
    // are listed when the dialog appears.
    rebuildDisks();
    QDialog::showEvent(event);
}

void TSelectVolumeForm::rebuildDisks()
{
    // Earlier check marks are forgotten: the disks are listed afresh.
    while (m_manual->childCount() > 0)
        delete m_manual->takeChild(m_manual->childCount() - 1);
    const FileSystem& files = m_environment.files();
    for (const QString& root : scannableDrives(files)) {
        auto* disk = new QTreeWidgetItem(m_manual, {driveCaption(files.driveType(root), root)});
        disk->setData(0, kRootRole, root);
        disk->setIcon(0, Icons::icon(QStringLiteral("target-drive")));
        disk->setCheckState(0, Qt::Unchecked);
    }
    // Expanded so the new disks are visible without opening the Manual Selection node.
    m_tree->expandAll();
}

int TSelectVolumeForm::selectedIndex() const
{
    // The absolute index in flat order: the top nodes, then the disks under
    // the last one; any disk counts as Manual Selection.
    const QTreeWidgetItem* item = m_tree->currentItem();
    // With no current item, the choice counts as System Area.
    if (!item)
        return kSystemArea;
    if (item->parent())
        return kManualSelection;
    return m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
}

void TSelectVolumeForm::showInformation()
{
    // The note holds four texts, one per top node, so the index is kept within 0 to 3.
    m_information->setIndex(std::min(selectedIndex(), int(kManualSelection)));
}

void TSelectVolumeForm::confirmChoice()
{
    const ShellFolders& folders = m_environment.shellFolders();
    QString targets;
    switch (selectedIndex()) {
    // An empty targets text stands for the system area.
    case kSystemArea:
        break;
    case kUserProfile:
        targets = folders.profileFolder();
        break;
    case kMyDocuments:
        targets = folders.specialFolder(Csidl::Personal);
        break;
    default:
        // Each checked disk adds its root and a ";", so checked roots "C:/" and "D:/" give
        // "C:/;D:/;". With no disk checked, the text stays empty, the same as the System Area
        // result.
        for (int i = 0; i < m_manual->childCount(); ++i)
            if (m_manual->child(i)->checkState(0) == Qt::Checked)
                targets += m_manual->child(i)->data(0, kRootRole).toString() + QLatin1Char(';');
        break;
    }
    // Stored only on Scan; Cancel goes through reject and leaves the previous text.
    m_selectedTargets = targets;
    accept();
}

} // namespace veridon::ui
