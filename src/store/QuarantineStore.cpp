/*
 * Implements the quarantine store on top of the archive component and the ini reader. Paths are
 * built from the normalised folder. The index is read and rewritten through QuarantineIndex, which
 * holds the store's lock for one change, and each quarantined file lives in its own archive named
 * by its id. Quarantine hands the file to a QuarantineBatch, and List reads the index without the
 * lock. Restore extracts an object, writes it through the scanned environment's FileSystem and
 * only then calls Delete, which removes the object archive and its section; archive errors become
 * EQuarantine.
 */
#include "store/QuarantineStore.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/RestartActions.h"
#include "store/EZLBArchive.h"
#include "store/QuarantineBatch.h"
#include "store/QuarantineIndex.h"
#include "store/TExtIniFile.h"
#include "store/TZLBArc2.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace veridon {
namespace {

// The index's file name in the folder; ensureIndex also uses it as the member name of a fresh
// index.
const QString kIndexFile = QStringLiteral("info.db");

// Turns backslashes into slashes and drops trailing separators but keeps a lone "/": "C:\Q\"
// becomes "C:/Q", so every path below is the folder, one "/" and a name.
QString normalised(QString folder)
{
    folder.replace(u'\\', u'/');
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace

QuarantineStore::QuarantineStore(const QString& folder, FileSystem& files, Registry& registry)
    : m_folder(folder.isEmpty() ? QString() : normalised(folder)), m_files(files),
      m_registry(registry)
{
    // Eight letters, each the system generator's value in 0..25 added to 'a', so every generated
    // id passes validId.
    makeId = [] {
        QString id(8, u'a');
        auto* random = QRandomGenerator::system();
        for (QChar& c : id)
            c = QChar(u'a' + random->bounded(26));
        return id;
    };
    removeFile = [](const QString& hostPath) { return QFile::remove(hostPath); };
}

QuarantineStore::QuarantineStore(const QString& folder, Environment& environment)
    : QuarantineStore(folder, environment.files(), environment.registry())
{
}

QString QuarantineStore::folderOf(const QString& stateDir)
{
    // "D:\state\" gives "D:/state/Quarantine Zone/"; the trailing "/" is dropped again when the
    // result is passed to the constructor.
    return normalised(stateDir) + QStringLiteral("/Quarantine Zone/");
}

QString QuarantineStore::formatDealTime(const QDateTime& time)
{
    // A fixed pattern in the C locale: "/" and ":" whatever the user's settings.
    return time.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

QString QuarantineStore::indexPath() const
{
    return m_folder + u'/' + kIndexFile;
}

QString QuarantineStore::objectPath(const QString& id) const
{
    return m_folder + u'/' + id;
}

QString QuarantineStore::lockPath() const
{
    return m_folder + u'/' + kLockFile;
}

bool QuarantineStore::validId(const QString& id)
{
    // Generated ids are letters; a "." never is one, so the index, its lock and
    // archives being built can never be named as objects.
    if (id.isEmpty())
        return false;
    // "../x" and "C:abc" are refused here, as is any control character.
    for (QChar c : id)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'.' || c.unicode() < 32)
            return false;
    return true;
}

void QuarantineStore::ensureIndex()
{
    // This unlocked check is only a fast path; whether the index exists is decided again below
    // under the lock.
    if (m_folder.isEmpty() || QFileInfo::exists(indexPath()))
        return;
    // The lock file lives in this folder, so the folder must exist before QuarantineIndex takes
    // the lock.
    QDir().mkpath(m_folder);
    // The lock stays taken until return, so the archive created below is written while no other
    // instance can create or change the index.
    QuarantineIndex index(*this);
    if (index.exists())
        return; // made meanwhile by another instance
    // The member of a fresh index is "info.db"; it is the index text from then on.
    QByteArray empty;
    QBuffer source(&empty);
    source.open(QIODevice::ReadOnly);
    try {
        TZLBArc2 archive;
        archive.CreateArchive(indexPath());
        archive.AddFromStream(kIndexFile, source, false);
    } catch (const EZLBArchive& e) {
        throw EQuarantine(e.message());
    }
}

QString QuarantineStore::Quarantine(const QString& filePath, const QString& threatName)
{
    if (m_folder.isEmpty())
        return {};
    QString name;
    // openParentFolder fills `name` with the file's name inside the opened folder; a folder that
    // cannot be opened and an unreadable file end in the same exception.
    const std::unique_ptr<FolderHandle> folder = openParentFolder(m_files, filePath, name);
    std::unique_ptr<FileReader> content = folder ? folder->openRead(name) : nullptr;
    if (!content)
        throw EQuarantine(QStringLiteral("Cannot read %1").arg(filePath));
    // The copy is written before any indexing; an exception from add skips commit, so the index
    // gains no section.
    QuarantineBatch batch(*this);
    const QString id = batch.add(filePath, threatName, *content);
    batch.commit();
    return id;
}

std::vector<QuarantineEntry> QuarantineStore::List() const
{
    std::vector<QuarantineEntry> entries;
    if (m_folder.isEmpty() || !QFileInfo::exists(indexPath()))
        return entries;
    // Every change renames a whole new index into place: reading needs no lock.
    TExtIniFile ini;
    try {
        TZLBArc2 index;
        index.OpenArchive(indexPath());
        ini = readIndexText(index);
    } catch (const EZLBArchive& e) {
        throw EQuarantine(kBrokenIndex, e.message());
    }
    // One entry per section name, each name once; a key missing from a section reads as "".
    for (const QString& id : ini.sections())
        entries.push_back({id, ini.readString(id, QStringLiteral("VirusName")),
                           ini.readString(id, QStringLiteral("Path")),
                           ini.readString(id, QStringLiteral("DealTime"))});
    return entries;
}

void QuarantineStore::Restore(const QString& id, const QString& targetPath, bool replace)
{
    // Checked before any file is touched: an id that validId refuses is reported as unknown and
    // never opened as a path.
    if (m_folder.isEmpty() || !validId(id) || targetPath.isEmpty())
        throw EQuarantine(kRestoreFailed,
                          QStringLiteral("no quarantined object has the id %1").arg(id));
    QByteArray content;
    try {
        TZLBArc2 object;
        object.OpenArchive(objectPath(id));
        // The object's single member has the id as its name; the whole file is held in memory, up
        // to kMaxObjectSize.
        content = object.ExtractToMemory(id);
    } catch (const EZLBArchive& e) {
        throw EQuarantine(kRestoreFailed, QStringLiteral("%1: %2").arg(id, e.message()));
    }
    QString name;
    const std::unique_ptr<FolderHandle> folder = openParentFolder(m_files, targetPath, name);
    if (!folder)
        throw EQuarantine(kRestoreFailed,
                          QStringLiteral("the folder of %1 cannot be opened").arg(targetPath));
    // `replace` decides whether an existing file yields FileError::Exists, which is reported with
    // its own text below.
    const FileError written = folder->writeNewFile(name, content, replace);
    if (written == FileError::Exists)
        throw EQuarantine(kRestoreFailed, QStringLiteral("%1 already exists").arg(targetPath));
    if (written != FileError::None)
        throw EQuarantine(kRestoreFailed, QStringLiteral("%1: %2").arg(
                                              targetPath, QString::fromLatin1(describe(written))));
    // The file is whole on the disk: only now does the object leave the store.
    try {
        // Delete takes the index lock itself; its failure is rewrapped so the caller learns the
        // file is already in place.
        Delete(id);
    } catch (const EQuarantine& e) {
        throw EQuarantine(kRestoreFailed,
                          QStringLiteral("%1 was restored, but %2").arg(targetPath, e.text()));
    }
}

QStringList QuarantineStore::Delete(const QString& id)
{
    // Nothing was ever quarantined here: no index to lock, no object to find.
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        throw EQuarantine(kUnknownObject.arg(id));
    QStringList notices;
    // Locks and reads the index; the lock stays taken through save() below.
    QuarantineIndex index(*this);
    if (!index.hasMember())
        throw EQuarantine(kBrokenIndex);
    const bool indexed = index.text().sectionExists(id);
    // An invalid id is never looked up on disk, so at most its section can be removed.
    const bool stored = validId(id) && QFileInfo(objectPath(id)).isFile();
    if (!indexed && !stored)
        throw EQuarantine(kUnknownObject.arg(id));

    if (stored) {
        if (!removeFile(objectPath(id))) {
            // The restart fallback needs the environment's Windows form of the absolute object
            // path; the object stays until then and no notice is added.
            const QString windowsPath =
                m_files.toWindowsPath(QFileInfo(objectPath(id)).absoluteFilePath());
            ReplaceAtRestart(m_registry, windowsPath, QString(), RestartMode::Delete);
        }
    } else {
        notices << kObjectMissing;
    }
    // The index is rewritten only when it had the section; a stray object archive is removed
    // without touching the index.
    if (indexed) {
        index.text().eraseSection(id);
        index.save();
    }
    return notices;
}

} // namespace veridon
