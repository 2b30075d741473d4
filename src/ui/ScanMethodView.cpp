/*
 * Builds the Method sub-page from the fixed tile table: one framed tile per entry with an icon, a
 * clickable title and a wrapped description, then a schedule row at the bottom. Clicking a tile's
 * image or its title emits scanRequested with that tile's kind. The schedule link and the Change
 * Schedule button both emit scheduleSettingRequested. Object names are built from each tile's
 * role; for example, role "Full" gives Panel_Scan_Full, ImageNote_Scan_Full, Label_Scan_Full and
 * Label_Scan_Full_Introduction.
 */
#include "ui/ScanMethodView.h"

#include "ui/Icons.h"
#include "ui/ImageNote.h"
#include "ui/LinkLabel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace veridon::ui {
namespace {

// One entry of the tile table. kind is the value sent with scanRequested, role is spliced into the
// object names, and icon is the name passed to Icons::pixmap.
struct Tile
{
    int kind;
    const char* role;
    const char* icon;
    const char* title;
    const char* text;
};

// The order of the entries is the left-to-right order of the tiles in the row.
constexpr Tile kTiles[] = {
    {ScanMethodView::kSmart, "Smart", "scan-smart", "Smart Scan",
     "Scans the areas where spyware usually hides: running processes, the registry and the "
     "system folders."},
    {ScanMethodView::kFull, "Full", "scan-full", "Full Scan",
     "Scans every fixed and removable drive. Takes longer."},
    {ScanMethodView::kCustom, "Custom", "scan-custom", "Custom Scan",
     "Scans the folders or drives you choose."},
};

} // namespace

ScanMethodView::ScanMethodView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel_Scan_Method"));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    for (const Tile& tile : kTiles) {
        const QString role = QLatin1String(tile.role);
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("Panel_Scan_") + role);
        // This is a dynamic property set to true; nothing in this file reads it.
        panel->setProperty("tile", true);
        auto* image = new ImageNote(QStringLiteral("ImageNote_Scan_") + role, panel);
        image->setImages({Icons::pixmap(QLatin1String(tile.icon), 64)});
        image->setTag(tile.kind);
        auto* title =
            new LinkLabel(QStringLiteral("Label_Scan_") + role, QLatin1String(tile.title), panel);
        title->setProperty("heading", true);
        title->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(QLatin1String(tile.text), panel);
        text->setObjectName(QStringLiteral("Label_Scan_") + role + QStringLiteral("_Introduction"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        auto* column = new QVBoxLayout(panel);
        column->addWidget(image);
        column->addWidget(title);
        // Stretch factor 1 gives the description the column's spare height, so the image and title
        // stay at their natural size above it.
        column->addWidget(text, 1);
        // The kind is copied into a local int so that each pair of lambdas below captures its own
        // value.
        const int kind = tile.kind;
        connect(image, &ImageNote::clicked, this, [this, kind] { Q_EMIT scanRequested(kind); });
        connect(title, &LinkLabel::clicked, this, [this, kind] { Q_EMIT scanRequested(kind); });
        tiles->addWidget(panel);
    }

    auto* schedule =
        new LinkLabel(QStringLiteral("Label_Scan_Schedule_Setting"), QStringLiteral("N/A"), this);
    auto* configure = new QPushButton(QStringLiteral("Change Schedule"), this);
    configure->setObjectName(QStringLiteral("Button_Scan_Schedule_Config"));
    auto* scheduleCaption = new QLabel(QStringLiteral("Scheduled Scan:"), this);
    scheduleCaption->setObjectName(QStringLiteral("Label_Scan_Schedule_Caption"));
    // The link and the button lead to the same signal.
    connect(schedule, &LinkLabel::clicked, this, &ScanMethodView::scheduleSettingRequested);
    connect(configure, &QPushButton::clicked, this, &ScanMethodView::scheduleSettingRequested);
    auto* scheduleRow = new QHBoxLayout;
    scheduleRow->addWidget(scheduleCaption);
    scheduleRow->addWidget(schedule);
    scheduleRow->addStretch();
    scheduleRow->addWidget(configure);

    auto* heading = new QLabel(QStringLiteral("Select a scan method"), this);
    heading->setObjectName(QStringLiteral("Label_Scan_Method_Caption"));
    heading->setProperty("title", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addLayout(tiles);
    // The stretch between the tiles and the schedule row pushes the schedule row to the bottom of
    // the page.
    layout->addStretch(1);
    layout->addLayout(scheduleRow);
}

} // namespace veridon::ui
