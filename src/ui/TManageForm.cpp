/*
 * Builds the modal options dialog: a tree of nodes on the left, each leading to one of nine option
 * pages in a stack, with a per-page header icon and caption and OK, Cancel and Apply buttons.
 * Pages load from the settings on each programmatic show and after every apply or cancel. They
 * store into the settings inside one settings.update call on Apply or OK. A changed signal from
 * any page enables Apply. openAt selects a node by its flat index before showing, and a node's
 * page is filled only while the dialog is visible.
 */
#include "ui/TManageForm.h"

#include "app/TSetting.h"
#include "ui/AutoScanOptionsPage.h"
#include "ui/Confirm.h"
#include "ui/Icons.h"
#include "ui/IgnoreOptionsPage.h"
#include "ui/ImageNote.h"
#include "ui/InterfaceOptionsPage.h"
#include "ui/LabelNote.h"
#include "ui/NetworkOptionsPage.h"
#include "ui/ProtectLevelOptionsPage.h"
#include "ui/QuarantineOptionsPage.h"
#include "ui/ScanSettingOptionsPage.h"
#include "ui/SettingOptionsPage.h"
#include "ui/TISMainForm.h"
#include "ui/UpdateMethodOptionsPage.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace veridon::ui {
namespace {

struct Node
{
    const char* caption;
    int parent; // flat index, -1 for a top-level node
    // Index into m_optionPages and kHeaders; "Scan" and "Update" reuse their first child's page,
    // so several nodes share one page.
    int page;
};

// In flat order: parents before their children.
constexpr Node kNodes[] = {
    {"Setting", -1, TManageForm::kSettingPage},
    {"Scan", -1, TManageForm::kScanSettingPage},
    {"Scan Setting", 1, TManageForm::kScanSettingPage},
    {"Auto Scan", 1, TManageForm::kAutoScanPage},
    {"Quarantine", 1, TManageForm::kQuarantinePage},
    {"Ignore", 1, TManageForm::kIgnorePage},
    {"Update", -1, TManageForm::kUpdateMethodPage},
    {"Method", 6, TManageForm::kUpdateMethodPage},
    {"Network", 6, TManageForm::kNetworkPage},
    {"Protect", -1, TManageForm::kProtectPage},
    {"User Interface", -1, TManageForm::kUserInterfacePage},
};

// Header caption and icon by page number.
struct Header
{
    const char* caption;
    const char* icon;
};
// Indexed by page number, so the order must match the order m_optionPages is built in: page 1 is
// "Quarantine List" and the second page built is QuarantineOptionsPage.
constexpr Header kHeaders[] = {
    {"Setting", "setting"},
    {"Quarantine List", "quarantine"},
    {"Ignore List", "ignore"},
    {"Schedule", "schedule"},
    {"Method", "update"},
    {"Protect", "protect"},
    {"User Interface", "interface"},
    {"Scan Setting", "scan"},
    {"Network", "network"},
};

// Each tree item's page number is stored under this role.
constexpr int kPageRole = Qt::UserRole;

// One caption per page in page order; the LabelNote shows the one at the current page index.
QStringList headerCaptions()
{
    QStringList captions;
    for (const Header& header : kHeaders)
        captions.append(QLatin1String(header.caption));
    return captions;
}

QPushButton* bottomButton(const char* name, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TManageForm::TManageForm(TISMainForm& mainForm, OptionsServices services)
    : QDialog(&mainForm), m_mainForm(mainForm), m_services(std::move(services)),
      m_tree(new QTreeWidget(this)),
      m_headerIcon(new ImageNote(QStringLiteral("ImageNote_Header_Icons"), this)),
      m_headerCaption(
          new LabelNote(QStringLiteral("LabelNote_Header_Caption"), headerCaptions(), this)),
      m_pages(new QStackedWidget(this)), m_apply(bottomButton("Button_Apply", "Apply", this))
{
    setObjectName(QStringLiteral("ManageForm"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    resize(720, 480);

    m_tree->setObjectName(QStringLiteral("TreeView_Control"));
    m_tree->setHeaderHidden(true);
    m_tree->setFixedWidth(170);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Items are appended in kNodes order, so a parent's item exists before its children: "Method"
    // (parent 6) goes under the item made for "Update".
    QList<QTreeWidgetItem*> items;
    for (const Node& node : kNodes) {
        QTreeWidgetItem* item =
            node.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, QLatin1String(node.caption));
        item->setData(0, kPageRole, node.page);
        items.append(item);
    }
    // Hidden, the dialog only remembers the node: showing it fills the page.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (isVisible())
            showCurrentNode();
    });

    QList<QPixmap> icons;
    for (const Header& header : kHeaders)
        icons.append(Icons::pixmap(QLatin1String(header.icon), 40));
    m_headerIcon->setImages(icons);
    m_headerCaption->setProperty("title", true);
    m_headerCaption->setWordWrap(false);

    TSetting& settings = m_services.settings;
    // findChild gives null when the main window has no label of that name; the Auto Scan page
    // receives the pointer either way.
    QLabel* mainSchedule =
        mainForm.findChild<QLabel*>(QStringLiteral("Label_Scan_Schedule_Setting"));
    // The position in this list is the page number that kNodes, kHeaders and the stack all use.
    m_optionPages = {
        new SettingOptionsPage,
        new QuarantineOptionsPage(m_services.quarantineFolder, m_services.environment),
        new IgnoreOptionsPage(m_services.ignore, m_services.environment),
        new AutoScanOptionsPage(m_services.tasks, settings.language(), m_services.targetDialog,
                                mainSchedule),
        new UpdateMethodOptionsPage(m_services.tasks, settings.language()),
        new ProtectLevelOptionsPage,
        new InterfaceOptionsPage(settings.language()),
        new ScanSettingOptionsPage,
        new NetworkOptionsPage,
    };
    for (OptionsPage* page : m_optionPages) {
        m_pages->addWidget(page);
        // Apply is disabled again on each programmatic show and after a successful apply.
        connect(page, &OptionsPage::changed, this, [this] { m_apply->setEnabled(true); });
    }
    m_pages->setObjectName(QStringLiteral("PageNote_Content"));

    QPushButton* okButton = bottomButton("Button_OK", "OK", this);
    okButton->setProperty("primary", true);
    okButton->setDefault(true);
    QPushButton* cancelButton = bottomButton("Button_Cancel", "Cancel", this);
    connect(m_apply, &QPushButton::clicked, this, &TManageForm::apply);
    connect(okButton, &QPushButton::clicked, this, &TManageForm::ok);
    connect(cancelButton, &QPushButton::clicked, this, &TManageForm::cancel);

    auto* header = new QHBoxLayout;
    header->addWidget(m_headerIcon);
    header->addWidget(m_headerCaption, 1);
    auto* content = new QVBoxLayout;
    content->addLayout(header);
    content->addWidget(m_pages, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addLayout(content, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    m_tree->expandAll();
    // The dialog is still hidden here, so this only records the first node; showEvent fills its
    // page.
    m_tree->setCurrentItem(items.first());
}

TManageForm::~TManageForm() = default;

// While the dialog is visible, the new selection fills its page at once through
// currentItemChanged. Otherwise exec blocks until the dialog closes.
void TManageForm::openAt(int node)
{
    selectNode(node);
    if (!isVisible())
        exec();
}

// The iterator walks the tree in pre-order, which matches kNodes' flat order: node 3 is "Auto
// Scan". An index with no node leaves the selection as it was.
void TManageForm::selectNode(int node)
{
    int flat = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it, ++flat) {
        if (flat == node) {
            m_tree->setCurrentItem(*it);
            return;
        }
    }
}

int TManageForm::currentPage() const
{
    return m_pages->currentIndex();
}

void TManageForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore from the system, keep unsaved edits; only a
    // programmatic show reloads.
    if (event->spontaneous())
        return;
    // Pages load before the current page is shown, so showContent sees the stored values.
    applySettingsToWindows();
    m_apply->setEnabled(false);
    m_tree->expandAll();
    showCurrentNode();
    centreOverMainWindow();
}

void TManageForm::showCurrentNode()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    // An item whose page is -1 shows nothing.
    if (item && item->data(0, kPageRole).toInt() != -1)
        showPage(item->data(0, kPageRole).toInt());
}

void TManageForm::showPage(int page)
{
    if (page < 0 || page >= m_optionPages.size())
        return;
    m_pages->setCurrentIndex(page);
    m_optionPages[page]->showContent();
    m_headerIcon->setImageIndex(page);
    m_headerCaption->setIndex(page);
}

void TManageForm::apply()
{
    // When saving fails, Apply stays enabled and the pages keep their edits.
    if (!storeAndSave())
        return;
    applySettingsToWindows();
    m_apply->setEnabled(false);
}

void TManageForm::ok()
{
    if (!storeAndSave())
        return;
    applySettingsToWindows();
    accept();
}

void TManageForm::cancel()
{
    // What the file holds stays; the stored modes bring the tasks back in line.
    m_services.settings.update([](TSetting&) {});
    // Reloading the pages from the settings discards the unsaved edits before the dialog hides.
    applySettingsToWindows();
    QDialog::reject();
}

void TManageForm::reject()
{
    // Escape and the window's close button reach reject, so they undo edits exactly as Cancel
    // does.
    cancel();
}

bool TManageForm::storeAndSave()
{
    // Every page stores into the same settings object inside one update call. countQuarantined
    // runs after all pages have stored.
    const bool saved = m_services.settings.update([this](TSetting& settings) {
        for (const OptionsPage* page : m_optionPages)
            page->store(settings);
        settings.countQuarantined();
    });
    if (!saved)
        inform(
            this, m_mainForm.windowTitle(),
            m_mainForm.texts()
                .text("SettingsNotSaved", QStringLiteral("The settings could not be saved to %1."))
                .replace(QLatin1String("%1"), m_services.settings.configPath()));
    return saved;
}

void TManageForm::applySettingsToWindows()
{
    // The optional callback runs before the pages reload from the settings.
    if (m_services.applySettings)
        m_services.applySettings();
    for (OptionsPage* page : m_optionPages)
        page->load(m_services.settings);
}

void TManageForm::centreOverMainWindow()
{
    const QRect main = m_mainForm.geometry();
    // The added 25 sets the dialog about 12 px below true centre: main 860x580 at (100,100) and
    // dialog 720x480 give (170,162) instead of (170,150).
    move(main.x() + (main.width() - width()) / 2, main.y() + (main.height() - height() + 25) / 2);
}

} // namespace veridon::ui
