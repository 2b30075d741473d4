/*
 * Looks up the catalogue application whose item name equals the given item and tallies its traces:
 * its folder walks (recursive or one level), its single files and its registry entries. Each path
 * is resolved against either the application data folder or the system drive. The label shown is
 * the entry's own label when it has one, else the first walk's path. Nothing happens once a stop
 * was requested or when the item is not in the catalogue.
 */
#include "tools/ApplicationTraces.h"

#include "platform/TAppFrame.h"
#include "tools/TraceCatalogue.h"
#include "tools/TraceTally.h"

#include <algorithm>

namespace veridon {
namespace {

constexpr int kAppData = 12; // GetFolder kind

struct Bases
{
    QString appData;
    QString systemDrive;

    // Empty when the environment has no such base.
    QString path(TraceBase base, const char* relative) const
    {
        // Any base other than AppData resolves against the system drive.
        const QString& root = base == TraceBase::AppData ? appData : systemDrive;
        // The relative path is appended as it stands, with no separator added between root and
        // path.
        return root.isEmpty() ? QString() : root + QString::fromLatin1(relative);
    }
};

} // namespace

void scanApplication(TraceContext& context, const QString& item)
{
    TraceTally& tally = context.tally;
    if (tally.stopRequested())
        return;
    const std::vector<CatalogueApplication>& catalogue = traceCatalogue();
    // A linear search, so among duplicate item names the first catalogue entry wins.
    const auto application =
        std::find_if(catalogue.begin(), catalogue.end(), [&item](const CatalogueApplication& a) {
            return item == QLatin1String(a.item);
        });
    if (application == catalogue.end())
        return;

    // left(2) keeps the drive part of the system folder, e.g. "C:\Windows" gives "C:".
    const Bases bases{context.folders.GetFolder(kAppData), context.folders.systemFolder().left(2)};
    // With neither a label nor any walk, nothing is shown for the item.
    if (application->label)
        tally.showItem(QString::fromLatin1(application->label));
    else if (!application->walks.empty())
        tally.showItem(
            bases.path(application->walks.front().base, application->walks.front().path));

    for (const CatalogueWalk& walk : application->walks) {
        const QString folder = bases.path(walk.base, walk.path);
        if (walk.recursive)
            tally.walkRecursive(folder);
        else
            tally.walkOneLevel(folder);
    }
    for (const CatalogueFile& file : application->files)
        tally.countFile(bases.path(file.base, file.path));
    for (const CatalogueRegistryEntry& entry : application->registry) {
        const QString text = QString::fromLatin1(entry.text);
        // Every kind other than WholeKey is counted as a single value.
        if (entry.kind == RegistryTrace::WholeKey)
            tally.countWholeKey(text);
        else
            tally.countSingleValue(text);
    }
}

} // namespace veridon
