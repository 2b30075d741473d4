/*
 * Runs one search. It takes folder listings from a FolderWalk, either handed over by Ahead or
 * started here. It filters each entry by attributes, size, exclusion masks, name masks and
 * OnAccept, and passes accepted items through a deque. OnFoundAhead sees an item when it is
 * accepted, and OnFound when it leaves the deque, at most kLookAhead items later. Stop sets
 * m_stop, which Execute checks between parts and between entries. The walk object goes when
 * Execute returns.
 */
#include "engine/files/TFileSearch.h"

#include "engine/files/FolderWalk.h"
#include "engine/files/WalkAhead.h"
#include "engine/patterns/WildcardMatch.h"
#include "platform/FileSystem.h"

#include <QElapsedTimer>
#include <algorithm>
#include <deque>
#include <exception>

namespace veridon {
namespace {

// A mask prepared once per run: "*.*" and "*.ext" are answered without the
// general matcher, which every file of a large tree would otherwise pay for.
struct Mask
{
    QString upper;
    enum class Kind
    {
        AnyDotted,
        Extension,
        General
    } kind = Kind::General;
    QString suffix; // ".EXT" for Extension

    // Names are compared upper-cased, so the mask is upper-cased once here. "*.exe" becomes
    // Extension with suffix ".EXE", while "*.e?e" or "*.*.bak" stays General.
    explicit Mask(const QString& text) : upper(wildcardUpper(text))
    {
        if (upper == QLatin1String("*.*"))
            kind = Kind::AnyDotted;
        else if (upper.startsWith(QLatin1String("*.")) && upper.size() > 2 &&
                 !QStringView(upper).mid(1).contains(QLatin1Char('*')) &&
                 !upper.contains(QLatin1Char('?')) && !upper.contains(QLatin1Char('['))) {
            kind = Kind::Extension;
            suffix = upper.mid(1);
        }
    }

    bool matches(const QString& upperName) const
    {
        switch (kind) {
        case Kind::AnyDotted:
            // Whether a name has a dot does not depend on case, which lets Execute skip
            // upper-casing when this is the only kind in use.
            return upperName.contains(QLatin1Char('.'));
        case Kind::Extension:
            return upperName.endsWith(suffix);
        case Kind::General:
            break;
        }
        return wildcardMatchUpper(upper, upperName);
    }
};

std::vector<Mask> prepare(const QStringList& masks)
{
    std::vector<Mask> prepared;
    for (const QString& m : masks)
        prepared.emplace_back(m);
    return prepared;
}

bool anyMatches(const std::vector<Mask>& masks, const QString& upperName)
{
    for (const Mask& m : masks)
        if (m.matches(upperName))
            return true;
    return false;
}

} // namespace

TFileSearch::TFileSearch(const FileSystem& files) : m_files(files) {}

bool TFileSearch::Execute()
{
    // Cleared so that a search stopped earlier can run again.
    m_stop = false;
    QElapsedTimer timer;
    timer.start();
    TSearchStatistics stats;

    const std::vector<Mask> masks = prepare(FileNames);
    const std::vector<Mask> excluded = prepare(ExcludedFiles);
    // With "*.*" among the masks, folders are accepted even without a dot in their name.
    const bool allNames = FileNames.contains(QStringLiteral("*.*"));
    // "*.*" alone asks only for a dot: no upper-cased copy of every name.
    const bool namesNeedUpper =
        !excluded.empty() || std::any_of(masks.begin(), masks.end(), [](const Mask& m) {
            return m.kind != Mask::Kind::AnyDotted;
        });
    const bool recursive = IncludeBits & Include::Recursive;
    const bool plainFiles = IncludeBits & Include::PlainFiles;
    std::uint32_t included = 0;
    if (IncludeBits & Include::ReadOnly)
        included |= FileAttribute::ReadOnly;
    if (IncludeBits & Include::Hidden)
        included |= FileAttribute::Hidden;
    if (IncludeBits & Include::System)
        included |= FileAttribute::System;
    if (IncludeBits & Include::Directory)
        included |= FileAttribute::Directory;
    if (IncludeBits & Include::Archive)
        included |= FileAttribute::Archive;

    // Found items wait here until reported, so that OnFoundAhead sees up to
    // kLookAhead of them first, across folder boundaries.
    std::deque<TFileInformations> found;
    // The item is moved out and popped before OnFound runs, so an exception from OnFound cannot
    // leave it at the front of the queue.
    const auto reportFirst = [&] {
        const TFileInformations info = std::move(found.front());
        found.pop_front();
        try {
            if (OnFound)
                OnFound(info);
        } catch (const std::exception&) {
            // One bad entry never ends the walk.
        }
    };

    // take may return no walk; a fresh one then starts here.
    std::unique_ptr<FolderWalk> walk = Ahead ? Ahead->take(m_files, RootPath, recursive) : nullptr;
    if (!walk)
        walk = std::make_unique<FolderWalk>(m_files, RootPath, recursive);
    bool folderHasFiles = false;
    TFileInformations info;
    while (!m_stop) {
        std::optional<FolderWalk::Part> part = walk->next();
        if (!part)
            break;
        // Path is set once per folder. The later parts of a large folder keep it, and
        // folderHasFiles carries over between them.
        if (part->first) {
            if (OnFolderChange)
                OnFolderChange(part->folder);
            info.Path = part->folder;
            if (!info.Path.endsWith(QLatin1Char('\\')))
                info.Path += QLatin1Char('\\');
            folderHasFiles = false;
            if (part->unreadable)
                ++stats.unreadableFolders;
        }
        for (const FileEntry& entry : part->entries) {
            if (m_stop)
                break;
            try {
                const bool isFolder = entry.isDirectory();
                info.Name = entry.name;
                info.Attributes = entry.attributes;
                // The size filter compares these low 32 bits: a file of 5 GiB is compared as 1
                // GiB.
                info.Size = std::uint32_t(entry.size);
                info.WholeSize = entry.size;
                info.LastWriteTime = entry.lastWriteTime;

                // An entry passes if it has any attribute bit the search includes, or if it is not
                // a folder and PlainFiles is set. A file with no attribute bits passes only
                // through PlainFiles.
                bool accepted = (entry.attributes & included) != 0 || (plainFiles && !isFolder);
                // Folders are size-filtered too. A mode other than 0 or 1 rejects every entry that
                // reaches it.
                if (accepted && SizeFilter) {
                    if (SizeFilterMode == 0)
                        accepted = info.Size <= SizeLimit;
                    else if (SizeFilterMode == 1)
                        accepted = info.Size >= SizeLimit;
                    else
                        accepted = false;
                }
                if (accepted) {
                    const QString upperName =
                        namesNeedUpper ? wildcardUpper(entry.name) : entry.name;
                    // Exclusions win over name masks: excluding "*.TMP" drops "A.TMP" even when
                    // "*.*" is asked for.
                    accepted = !anyMatches(excluded, upperName) &&
                               (anyMatches(masks, upperName) || (isFolder && allNames));
                }
                if (accepted && OnAccept)
                    accepted = OnAccept(info);
                if (!accepted)
                    continue;
                if (isFolder) {
                    ++stats.foldersFound;
                } else {
                    ++stats.filesFound;
                    // Counted once per folder, at its first accepted file.
                    if (!folderHasFiles)
                        ++stats.foldersWithFiles;
                    folderHasFiles = true;
                }
                if (OnFoundAhead)
                    OnFoundAhead(info);
                found.push_back(info);
            } catch (const std::exception&) {
                // One bad entry never ends the walk.
            }
            // Keeps at most kLookAhead items waiting: accepting the 257th item reports the first
            // one.
            while (found.size() > std::size_t(kLookAhead) && !m_stop)
                reportFirst();
        }
    }
    // After a Stop, the items still waiting are never reported.
    while (!found.empty() && !m_stop)
        reportFirst();
    stats.elapsedMs = timer.elapsed();
    if (OnFinished)
        OnFinished(stats);
    return stats.foldersFound + stats.filesFound > 0;
}

} // namespace veridon
