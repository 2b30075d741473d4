#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace veridon {

class Environment;
class FileSystem;
class Registry;

// A failure of the quarantine store: the fixed English text the quarantine
// page shows (or the archive component's message), and what caused it when
// that is known ("... already exists", "There is not enough space on the disk.").
class EQuarantine : public std::runtime_error
{
public:
    explicit EQuarantine(const QString& message, const QString& cause = {})
        : std::runtime_error(describe(message, cause).toStdString()), m_message(message),
          m_cause(cause)
    {
    }
    const QString& message() const { return m_message; }
    const QString& cause() const { return m_cause; }
    // The message, with the cause after it.
    QString text() const { return describe(m_message, m_cause); }

private:
    static QString describe(const QString& message, const QString& cause)
    {
        return cause.isEmpty() ? message : message + QStringLiteral(" (") + cause + u')';
    }

    QString m_message;
    QString m_cause;
};

// One quarantined file as the index records it.
struct QuarantineEntry
{
    QString id;        // 8 lower-case letters: the section name and the object archive's name
    QString virusName; // "VirusName"
    QString path;      // "Path": where the file was (a Windows path)
    QString dealTime;  // "DealTime": "mm/dd/yyyy hh:mm:ss"
};

// The quarantine: the folder "Quarantine Zone" in the own state folder, holding
// the index archive "info.db" (one member "Info.db", ini text with one section
// per object) and one archive per quarantined file, named by its object id and
// holding the file's bytes as its single member of the same name. All archives
// are unencrypted. Nothing is held open between calls.
//
// Every change of the index happens under an exclusive lock on the file
// "info.db.lock" beside it, held from reading the index to writing it back, so
// that removals running at once and the quarantine page never lose or double
// each other's entries. Files are added through a QuarantineBatch: each copy
// is written first, all their sections are then written with one change of
// the index.
//
// The folder is an own (host) path; the quarantined files are objects of the
// scanned environment and are read and written through its FileSystem, never
// through a symbolic link. The delete-at-restart fallback goes through the
// environment's registry.
class QuarantineStore
{
public:
    static inline const QString kBrokenIndex = QStringLiteral("Quarantine data broken down!");
    static inline const QString kObjectMissing =
        QStringLiteral("Do not find the file in database!");
    static inline const QString kRestoreFailed = QStringLiteral(
        "Restore the object failed!You may need to restart or change the restore path!");
    static inline const QString kUnknownObject =
        QStringLiteral("No quarantined object has the id %1");
    static inline const QString kLockFile = QStringLiteral("info.db.lock");

    // The largest file put into the quarantine: 1 GiB. An object archive must
    // stay below the container's 2 GiB (readers seek with 32-bit offsets), and
    // an incompressible file is stored as it is; a larger file is no program
    // a scan detects, and copying it would hold up the removal for minutes.
    static constexpr quint64 kMaxObjectSize = quint64(1) << 30;

    // `folder`: the quarantine folder, "/" or "\" separated, with or without a
    // trailing separator; empty means quarantining is off.
    QuarantineStore(const QString& folder, FileSystem& files, Registry& registry);
    QuarantineStore(const QString& folder, Environment& environment);

    // The quarantine folder inside an own state folder (OwnPaths::stateFolder).
    static QString folderOf(const QString& stateDir);
    // "mm/dd/yyyy hh:mm:ss", whatever the locale.
    static QString formatDealTime(const QDateTime& time);

    const QString& folder() const { return m_folder; }
    FileSystem& files() const { return m_files; }
    QString indexPath() const;
    QString objectPath(const QString& id) const;
    QString lockPath() const;

    // At program start: creates the folder and an index holding an empty member
    // "info.db" when there is none.
    void ensureIndex();

    // Copies one file (a Windows path; never read through a link) into the store
    // and indexes it; returns its object id. Does nothing and returns "" when
    // the folder is empty. Throws EQuarantine when the file cannot be read, is
    // larger than kMaxObjectSize, or a write fails; nothing is then indexed.
    QString Quarantine(const QString& filePath, const QString& threatName);

    std::vector<QuarantineEntry> List() const;

    // Writes the object's bytes to `targetPath` (a Windows path) and nothing
    // else, then deletes the object. An existing file is replaced only when
    // `replace` is set; the file is never written through a link (a link in its
    // place is replaced itself). The object leaves the store only once the file
    // is completely written. Any failure throws kRestoreFailed with its cause,
    // and keeps the object and its section.
    void Restore(const QString& id, const QString& targetPath, bool replace = false);

    // Removes the object archive (marking it for deletion at restart when it
    // cannot be removed now) and its index section. Returns the notices to show:
    // kObjectMissing when the archive was gone; throws EQuarantine(kBrokenIndex)
    // when the index has no "Info.db" member, EQuarantine(kUnknownObject) when
    // neither a section nor an archive has the id.
    QStringList Delete(const QString& id);

    // Where ids come from (8 random lower-case letters) and how an object
    // archive is removed; tests replace them.
    std::function<QString()> makeId;
    std::function<bool(const QString& hostPath)> removeFile;

    // An id names a file in the folder: anything that could reach outside it or
    // name the store's own files is refused, whatever an index says.
    static bool validId(const QString& id);

private:
    QString m_folder; // host path, "/" separated, no trailing separator
    FileSystem& m_files;
    Registry& m_registry;
};

} // namespace veridon
