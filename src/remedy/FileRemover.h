#pragma once

#include "platform/FileSystem.h"
#include "platform/WindowsPath.h"
#include "remedy/RemovalServices.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace veridon {

class Environment;
class FolderHandle;
class QuarantineBatch;
class QuarantineStore;

// What became of one file or folder of a removal.
struct RemovalOutcome
{
    enum class Step
    {
        Removed,        // deleted (or already gone)
        Quarantined,    // copied into the quarantine, then deleted
        DeleteToReboot, // still there, scheduled for deletion at the next restart
        NotRemoved,     // still there; `reason` tells why
    };
    Step step = Step::Removed;
    bool gone = false; // the object has left the disk
    QString reason;
};

// One file or folder to remove.
struct RemovalItem
{
    QString path;
    QString threatName;
    FileId found; // known: the item the scan found; nothing else in its place goes
};

// Removal of files and folders of the environment.
//
// Nothing is deleted through a symbolic link: every deletion names an entry of
// a folder held open (FolderHandle). A link is removed as a link. The content
// of a detected folder is reached from that folder down without following any
// link, the detected folder itself included, so a detected folder that is a
// link is removed as a link and nothing behind it is touched.
//
// With a quarantine folder, a file is deleted only once its copy and its index
// section are on the disk, and only if it is still the file that was copied,
// as it was copied; otherwise it stays, with the reason. Copies are indexed in
// batches: all files given to removeFiles() together, each folder's together.
//
// Deletions run a few at a time: on file systems that discard freed blocks
// each one waits for the device, and the waits overlap.
class FileRemover
{
public:
    // `quarantineFolder`: blank when nothing is to be quarantined.
    FileRemover(Environment& environment, const RemovalServices& services,
                const QString& quarantineFolder);
    ~FileRemover();

    // The detected folders of this removal: paths below them are reached from
    // them without following links.
    void setDetectedFolders(const QStringList& folders);

    // Removes files, one outcome each, in the same order: quarantines them (when on) as one batch,
    // clears read-only attributes, deletes them; where deletion fails, ends the processes whose
    // image is the file, tries again, and as a last resort schedules the file
    // for deletion at restart. `stop` is polled before each deletion; files not
    // deleted because of it stay.
    std::vector<RemovalOutcome> removeFiles(const std::vector<RemovalItem>& files,
                                            const std::function<bool()>& stop = {});
    // Quarantines every file of a folder and removes it, depth first; nothing
    // here is scheduled for restart.
    RemovalOutcome removeFolder(const RemovalItem& folder);

private:
    struct Located;
    struct Pending;
    struct Copy
    {
        FileVersion version; // the file that was copied, as it was then
        QString failure;     // why it could not be, when it could not
    };

    bool quarantining() const;
    // The outcome of an item its folder does not hold (any more).
    RemovalOutcome goneUnlessFound(const QString& path) const;
    Located locate(const QString& path) const;
    Copy copyInto(QuarantineBatch& batch, FolderHandle& folder, const QString& name,
                  const QString& path, const QString& threatName);
    // Decides what to delete of one entry: its copy (when quarantining) must
    // be of this very version; clears its read-only attribute.
    void prepare(Pending& file, const Copy* copy);
    // Deletes the prepared files, a few at a time, then ends the processes of
    // those in use and tries them again, one by one.
    void deleteAll(std::vector<Pending>& files, const std::function<bool()>& stop,
                   bool scheduleAtRestart);
    void collectCopies(QuarantineBatch& batch, FolderHandle& folder, const QString& threatName,
                       QHash<QString, Copy>& copies);
    // Stores the batch; when that fails, every copy made so far failed with it.
    static void commitCopies(QuarantineBatch& batch, QHash<QString, Copy>& copies);
    // Removes a folder's content; the first reason something stayed, if any.
    QString deleteContent(const std::shared_ptr<FolderHandle>& folder,
                          const QHash<QString, Copy>& copies);

    Environment& m_environment;
    const RemovalServices& m_services;
    std::unique_ptr<QuarantineStore> m_store; // null: quarantine off
    std::vector<WindowsPath> m_detectedFolders;
};

} // namespace veridon
