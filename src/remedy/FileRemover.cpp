/*
 * Removes files and folders of the environment, with each deletion made through a folder handle,
 * optionally after copying plain files into a quarantine. removeFiles and removeFolder both find
 * the item's folder with locate, check that the entry is still the one the scan found, copy plain
 * files into a QuarantineBatch and commit it, then let prepare settle per entry whether it may go
 * and which version it must have. deleteAll then deletes them concurrently and retries failures
 * after ending processes that run the file. m_detectedFolders, set by setDetectedFolders, steers
 * how locate opens paths, so it must be set before the removals it should govern. Copies are
 * matched to entries by their backslash-joined path.
 */
#include "remedy/FileRemover.h"

#include "platform/Environment.h"
#include "platform/FolderHandle.h"
#include "remedy/ParallelTasks.h"
#include "store/QuarantineBatch.h"
#include "store/QuarantineStore.h"

#include <chrono>
#include <thread>

namespace veridon {
namespace {

// How long to wait after ending processes before deleting the file again.
constexpr int kProcessWaitMs = 200;

const QString kNotTheCopiedFile =
    QStringLiteral("it is no longer the file that was copied into the quarantine");

QString join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

const QString kNotTheFoundItem =
    QStringLiteral("another item has taken its place since the scan; scan again");

QString notQuarantined(const QString& why)
{
    return QStringLiteral("not quarantined: ") + why;
}

// Whether `folder` is `path` or one of the folders above it.
bool holds(const WindowsPath& folder, const WindowsPath& path)
{
    // The drive is compared exactly and components without regard to case. Example: C:\Games holds
    // C:\Games\x\y, while C:\Gam holds nothing below C:\Games.
    if (folder.drive != path.drive || folder.components.size() > path.components.size())
        return false;
    for (qsizetype i = 0; i < folder.components.size(); ++i)
        if (folder.components[i].compare(path.components[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

RemovalOutcome notRemoved(const QString& reason)
{
    return {RemovalOutcome::Step::NotRemoved, false, reason};
}

RemovalOutcome gone()
{
    return {RemovalOutcome::Step::Removed, true, {}};
}

bool isPlainFile(const FileEntry& entry)
{
    // Only such entries get quarantine copies or have their read-only attribute cleared.
    return !entry.isLink && !entry.isSpecial && !entry.isDirectory();
}

std::vector<FileEntry> entriesOf(const FolderHandle& folder)
{
    // The whole listing is taken before any entry is deleted or opened.
    std::vector<FileEntry> entries;
    folder.list([&entries](const FileEntry& entry) {
        entries.push_back(entry);
        return true;
    });
    return entries;
}

} // namespace

// Where an item is: the folder holding it, opened, and its name there.
struct FileRemover::Located
{
    std::shared_ptr<FolderHandle> folder;
    QString name;
    // An empty failure with no folder means the item is treated as gone.
    QString failure; // set when the item may exist but cannot be reached safely
};

// One file on its way out.
struct FileRemover::Pending
{
    std::shared_ptr<FolderHandle> folder;
    FileEntry entry;
    QString path;
    // Stays empty when no copy is kept for the file.
    FileVersion expected; // known: only this very version may go
    // deleteAll sets gone on success or replaces the whole outcome; prepare may set step to
    // Quarantined first.
    RemovalOutcome outcome{RemovalOutcome::Step::Removed, false, {}};
    bool decided = false; // the outcome is final before any deletion
};

FileRemover::FileRemover(Environment& environment, const RemovalServices& services,
                         const QString& quarantineFolder)
    : m_environment(environment), m_services(services)
{
    // A blank or whitespace-only folder leaves m_store null, which turns quarantining off.
    if (!quarantineFolder.trimmed().isEmpty())
        m_store = std::make_unique<QuarantineStore>(quarantineFolder, environment);
}

FileRemover::~FileRemover() = default;

RemovalOutcome FileRemover::goneUnlessFound(const QString& path) const
{
    // Missing from its folder yet found by its path: it is there, and nothing
    // here reached it, so it must not be reported as gone.
    if (m_environment.files().exists(path))
        return notRemoved(QStringLiteral("it cannot be reached in its folder"));
    return gone();
}

bool FileRemover::quarantining() const
{
    return m_store != nullptr;
}

void FileRemover::setDetectedFolders(const QStringList& folders)
{
    // Folders of an earlier removal are dropped; a path that does not parse or has no components
    // is never kept as a detected folder.
    m_detectedFolders.clear();
    for (const QString& folder : folders) {
        WindowsPath path = WindowsPath::parse(folder);
        if (path.isValid() && !path.components.isEmpty())
            m_detectedFolders.push_back(std::move(path));
    }
}

FileRemover::Located FileRemover::locate(const QString& text) const
{
    Located at;
    WindowsPath path = WindowsPath::parse(text);
    if (!path.isValid() || path.components.isEmpty()) {
        at.failure = QStringLiteral("%1 is no path of a file").arg(text);
        return at;
    }
    // The outermost detected folder holding the item: from there down no link
    // is followed. Above it, the path resolves as every path does.
    const WindowsPath* anchor = nullptr;
    for (const WindowsPath& folder : m_detectedFolders)
        if (folder.components.size() < path.components.size() && holds(folder, path) &&
            (!anchor || folder.components.size() < anchor->components.size()))
            anchor = &folder;
    // From here on, path is the item's parent folder.
    at.name = path.components.takeLast();
    if (!anchor) {
        at.folder = m_environment.files().openFolder(path.toString());
        // A parent that cannot be opened and does not exist by path gives no failure, so the item
        // counts as gone.
        if (!at.folder && m_environment.files().exists(path.toString()))
            at.failure = QStringLiteral("%1 cannot be opened").arg(path.toString());
        return at;
    }

    WindowsPath above = *anchor;
    const qsizetype first = above.components.size() - 1;
    above.components.removeLast();
    std::unique_ptr<FolderHandle> folder = m_environment.files().openFolder(above.toString());
    for (qsizetype i = first; folder && i < path.components.size(); ++i) {
        const QString& component = path.components[i];
        std::unique_ptr<FolderHandle> inner = folder->openFolder(component);
        if (!inner) {
            // A failed open is told apart by stat: a link or another existing entry gives a
            // failure; no entry at all leaves the failure empty, so the item counts as gone. A
            // null folder ends the loop.
            const auto entry = folder->stat(component);
            if (entry && entry->isLink)
                at.failure = QStringLiteral("%1 is a symbolic link: what lies behind it is not "
                                            "part of the detected folder")
                                 .arg(join(folder->path(), entry->name));
            else if (entry)
                at.failure =
                    QStringLiteral("%1 cannot be opened").arg(join(folder->path(), component));
        }
        folder = std::move(inner);
    }
    at.folder = std::move(folder);
    return at;
}

FileRemover::Copy FileRemover::copyInto(QuarantineBatch& batch, FolderHandle& folder,
                                        const QString& name, const QString& path,
                                        const QString& threatName)
{
    Copy copy;
    // The copy is read through the held folder, not by path; the version recorded afterwards is
    // that of the content the batch received. Only EQuarantine is caught here.
    const std::unique_ptr<FileReader> content = folder.openRead(name);
    if (!content) {
        copy.failure = QStringLiteral("the file cannot be read");
        return copy;
    }
    try {
        batch.add(path, threatName, *content);
        copy.version = content->version();
    } catch (const EQuarantine& e) {
        copy.failure = e.text();
    }
    return copy;
}

void FileRemover::prepare(Pending& file, const Copy* copy)
{
    // A decided file is skipped by deleteAll and keeps this outcome.
    const auto decide = [&file](RemovalOutcome outcome) {
        file.outcome = std::move(outcome);
        file.decided = true;
    };
    const FileEntry& entry = file.entry;
    // The quarantine keeps file contents; a link or a pipe has none of its own.
    const bool keepsCopy = quarantining() && isPlainFile(entry);
    if (keepsCopy) {
        // In removeFiles every pending plain file gets a copy; in a folder removal a file listed
        // after collectCopies ran has none.
        if (!copy)
            return decide(notRemoved(
                notQuarantined(QStringLiteral("it appeared after the copies were made"))));
        if (!copy->failure.isEmpty())
            return decide(notRemoved(notQuarantined(copy->failure)));
        // The entry was stat'ed before the copy was made, so a different version here means the
        // file changed in between.
        if (entry.version() != copy->version)
            return decide(notRemoved(kNotTheCopiedFile));
        file.outcome.step = RemovalOutcome::Step::Quarantined;
    }
    if (!isPlainFile(entry) || !(entry.attributes & FileAttribute::ReadOnly)) {
        // The expected version binds the deletion to the copied content; without a copy it stays
        // empty.
        file.expected = keepsCopy ? entry.version() : FileVersion{};
        return;
    }
    // Windows deletes no read-only file: the attribute goes first. That is a
    // change of the file, so its version is taken again.
    file.folder->setAttributes(entry.name, entry.attributes & ~FileAttribute::ReadOnly);
    const std::optional<FileEntry> after = file.folder->stat(entry.name);
    if (!after || after->id != entry.id)
        return decide(notRemoved(kNotTheCopiedFile));
    file.expected = keepsCopy ? after->version() : FileVersion{};
}

void FileRemover::deleteAll(std::vector<Pending>& files, const std::function<bool()>& stop,
                            bool scheduleAtRestart)
{
    std::vector<FileError> results(files.size(), FileError::None);
    // A char per slot, not vector<bool>, whose packed bits would share bytes between concurrent
    // tasks; each task writes only its own index.
    std::vector<char> stopped(files.size(), 0);
    runConcurrently(files.size(), [&](std::size_t i) {
        Pending& file = files[i];
        if (file.decided)
            return;
        // stop is polled per file inside the concurrent run; a stopped file is not deleted.
        if (stop && stop())
            stopped[i] = 1;
        else
            results[i] = file.folder->deleteFile(file.entry.name, file.expected);
    });

    for (std::size_t i = 0; i < files.size(); ++i) {
        Pending& file = files[i];
        if (file.decided)
            continue;
        if (stopped[i]) {
            file.outcome = notRemoved(QStringLiteral("the removal was stopped"));
            continue;
        }
        FileError result = results[i];
        // A running program holds its image: end the programs whose image is
        // this very file (never one that merely shares its name), try again.
        bool processEnded = false;
        // Only real failures are retried: a missing or changed file is settled, and a link is
        // never a program image. The processes are matched by the file's id; a throwing hook
        // counts as ending nothing.
        if (result != FileError::None && result != FileError::NotFound &&
            result != FileError::Changed && !file.entry.isLink && m_services.endProcessesOfImage) {
            try {
                processEnded = m_services.endProcessesOfImage(file.entry.id, file.path);
            } catch (...) {
                processEnded = false;
            }
            if (processEnded) {
                if (m_services.processWait)
                    m_services.processWait(kProcessWaitMs);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(kProcessWaitMs));
                // A single retry, run one file at a time here, not concurrently.
                result = file.folder->deleteFile(file.entry.name, file.expected);
            }
        }
        // NotFound counts as gone; step keeps what prepare set, Removed or Quarantined.
        if (result == FileError::None || result == FileError::NotFound) {
            file.outcome.gone = true;
            continue;
        }
        // Changed means the file no longer has the expected version.
        if (result == FileError::Changed) {
            file.outcome = notRemoved(kNotTheCopiedFile);
            continue;
        }
        // Only a file whose program was ended is left for the restart, as
        // Windows tools do; any other failure leaves it where it is.
        bool scheduled = false;
        // Scheduling needs both an ended process whose file still would not go and a caller that
        // allows it; removeFolder's path passes false.
        if (processEnded && scheduleAtRestart && m_services.deleteAtRestart) {
            try {
                scheduled = m_services.deleteAtRestart(file.path);
            } catch (...) {
            }
        }
        file.outcome = scheduled ? RemovalOutcome{RemovalOutcome::Step::DeleteToReboot, false, {}}
                                 : notRemoved(QString::fromLatin1(describe(result)));
    }
}

std::vector<RemovalOutcome> FileRemover::removeFiles(const std::vector<RemovalItem>& files,
                                                     const std::function<bool()>& stop)
{
    std::vector<RemovalOutcome> outcomes(files.size(), gone());
    std::vector<Pending> pending;
    std::vector<std::size_t> rowOf; // pending -> index in `files`
    // The files of one folder share its handle (a folder's content comes in a row).
    QHash<QString, Located> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString& path = files[i].path;
        WindowsPath parent = WindowsPath::parse(path);
        const QString name = parent.components.isEmpty() ? QString() : parent.components.takeLast();
        const QString folderKey = parent.toString().toUpper();
        auto found = folders.find(folderKey);
        // A path with no name is always located afresh, so its own failure is reported.
        if (found == folders.end() || name.isEmpty())
            found = folders.insert(folderKey, locate(path));
        if (!found->folder) {
            // An empty failure means the folder is not there, so the item counts as gone.
            outcomes[i] = found->failure.isEmpty() ? gone() : notRemoved(found->failure);
            continue;
        }
        const std::optional<FileEntry> entry = found->folder->stat(name);
        if (!entry) {
            outcomes[i] = goneUnlessFound(path);
            continue;
        }
        // A known id from the scan must match; another file in its place stays.
        if (files[i].found.isKnown() && entry->id != files[i].found) {
            outcomes[i] = notRemoved(kNotTheFoundItem);
            continue;
        }
        pending.push_back({found->folder, *entry, path});
        rowOf.push_back(i);
    }

    QHash<QString, Copy> copies;
    if (quarantining()) {
        QuarantineBatch batch(*m_store);
        for (std::size_t p = 0; p < pending.size(); ++p) {
            const Pending& file = pending[p];
            // A path listed twice gets one copy, which prepare finds for both entries; the second
            // deletion then meets NotFound and counts as gone.
            if (isPlainFile(file.entry) && !copies.contains(file.path)) // one copy per file
                copies.insert(file.path, copyInto(batch, *file.folder, file.entry.name, file.path,
                                                  files[rowOf[p]].threatName));
        }
        // The commit precedes every deletion, so no file leaves the disk before its copy is
        // stored.
        commitCopies(batch, copies);
    }
    for (Pending& file : pending) {
        const auto copy = copies.constFind(file.path);
        prepare(file, copy == copies.constEnd() ? nullptr : &*copy);
    }
    // Only this path lets deleteAll schedule deletion at restart.
    deleteAll(pending, stop, true);
    for (std::size_t p = 0; p < pending.size(); ++p)
        outcomes[rowOf[p]] = pending[p].outcome;
    return outcomes;
}

void FileRemover::commitCopies(QuarantineBatch& batch, QHash<QString, Copy>& copies)
{
    try {
        batch.commit();
    } catch (const EQuarantine& e) {
        // Copies that already failed keep their own reason; the others get the commit's reason and
        // an empty version, which prepare refuses.
        for (Copy& copy : copies)
            if (copy.failure.isEmpty())
                copy = Copy{FileVersion{}, e.text()};
    }
}

void FileRemover::collectCopies(QuarantineBatch& batch, FolderHandle& folder,
                                const QString& threatName, QHash<QString, Copy>& copies)
{
    for (const FileEntry& entry : entriesOf(folder)) {
        // Links are neither followed nor copied; the paths are joined as deleteContent joins them,
        // so its lookups find these copies.
        if (entry.isDirectory() && !entry.isLink) {
            if (std::unique_ptr<FolderHandle> inner = folder.openFolder(entry.name))
                collectCopies(batch, *inner, threatName, copies);
        } else if (isPlainFile(entry)) {
            const QString path = join(folder.path(), entry.name);
            copies.insert(path, copyInto(batch, folder, entry.name, path, threatName));
        }
    }
}

QString FileRemover::deleteContent(const std::shared_ptr<FolderHandle>& folder,
                                   const QHash<QString, Copy>& copies)
{
    QString firstFailure;
    std::vector<Pending> files;
    // Depth first: a subfolder's content goes before the subfolder itself.
    for (const FileEntry& entry : entriesOf(*folder)) {
        const QString path = join(folder->path(), entry.name);
        if (entry.isDirectory() && !entry.isLink) {
            // Opened without following links: a folder swapped for a link
            // meanwhile is not opened, and goes below as a link.
            if (std::shared_ptr<FolderHandle> inner = folder->openFolder(entry.name)) {
                const QString stayed = deleteContent(inner, copies);
                const FileError removed = folder->removeFolder(entry.name);
                if (removed != FileError::None && removed != FileError::NotFound &&
                    firstFailure.isEmpty())
                    firstFailure = stayed.isEmpty() ? path + QStringLiteral(": ") +
                                                          QString::fromLatin1(describe(removed))
                                                    : stayed;
                continue;
            }
        }
        Pending file{folder, entry, path};
        const auto copy = copies.constFind(path);
        prepare(file, copy == copies.constEnd() ? nullptr : &*copy);
        files.push_back(std::move(file));
    }
    // No stop test and no scheduling at restart here.
    deleteAll(files, {}, false);
    for (const Pending& file : files)
        if (!file.outcome.gone && firstFailure.isEmpty())
            firstFailure = file.path + QStringLiteral(": ") + file.outcome.reason;
    return firstFailure;
}

RemovalOutcome FileRemover::removeFolder(const RemovalItem& item)
{
    const QString& path = item.path;
    const QString& threatName = item.threatName;
    const Located at = locate(path);
    if (!at.folder)
        return at.failure.isEmpty() ? gone() : notRemoved(at.failure);
    // The item is checked by stat in its parent before anything is opened or copied.
    const std::optional<FileEntry> self = at.folder->stat(at.name);
    if (!self)
        return goneUnlessFound(path);
    if (item.found.isKnown() && self->id != item.found)
        return notRemoved(kNotTheFoundItem);
    // A linked folder goes as a link; what it points to is not the threat's.
    if (self->isLink) {
        // The link is deleted bound to its own version; nothing behind it is opened.
        const FileError removed = at.folder->deleteFile(at.name, self->version());
        if (removed == FileError::None || removed == FileError::NotFound)
            return gone();
        return notRemoved(QString::fromLatin1(describe(removed)));
    }
    if (!self->isDirectory())
        return notRemoved(QStringLiteral("it is no folder"));
    // Opened from the parent handle, like every folder below it.
    const std::shared_ptr<FolderHandle> folder = at.folder->openFolder(at.name);
    if (!folder)
        return notRemoved(QStringLiteral("it cannot be opened"));

    QHash<QString, Copy> copies;
    if (quarantining()) {
        QuarantineBatch batch(*m_store);
        // Every copy of the whole tree is made and committed before deleteContent deletes
        // anything.
        collectCopies(batch, *folder, threatName, copies);
        commitCopies(batch, copies);
    }
    const QString stayed = deleteContent(folder, copies);
    // Removed only after its content; a reason from the content is preferred below.
    const FileError removed = at.folder->removeFolder(at.name);
    if (removed == FileError::None || removed == FileError::NotFound)
        return gone();
    return notRemoved(stayed.isEmpty() ? QString::fromLatin1(describe(removed)) : stayed);
}

} // namespace veridon
