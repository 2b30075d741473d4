#include "store/QuarantineBatch.h"

#include "platform/FileLock.h"
#include "store/EZLBArchive.h"
#include "store/QuarantineIndex.h"
#include "store/QuarantineStore.h"
#include "store/TZLBArc2.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <memory>

namespace veridon {
namespace {

// Clashing draws in a row after which the id source is taken to be broken.
constexpr int kIdAttempts = 1000;
// Copies up to this size are held in memory on their way into the archive.
constexpr qint64 kMemorySpool = qint64(32) << 20;
constexpr qint64 kChunk = 1 << 20;

QString tooLarge(const QString& path)
{
    return QStringLiteral("%1 is larger than the quarantine's limit of 1 GiB").arg(path);
}

// The whole content, read once into a buffer or a temporary file of the
// quarantine folder: the archive reads its source more than once, and what it
// stores must be what was read.
std::unique_ptr<QIODevice> spool(const QString& path, FileReader& content, const QString& folder)
{
    std::unique_ptr<QIODevice> copy;
    if (content.size() <= quint64(kMemorySpool)) {
        copy = std::make_unique<QBuffer>();
        copy->open(QIODevice::ReadWrite);
    } else {
        auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/spoolXXXXXX.tmp"));
        if (!file->open())
            throw EQuarantine(QStringLiteral("Cannot write to %1").arg(folder),
                              file->errorString());
        copy = std::move(file);
    }
    std::vector<char> buffer(static_cast<std::size_t>(kChunk));
    quint64 total = 0;
    for (;;) {
        const qint64 got = content.read(buffer.data(), kChunk);
        if (got < 0)
            throw EQuarantine(QStringLiteral("Cannot read %1").arg(path));
        if (got == 0)
            break;
        total += quint64(got);
        if (total > QuarantineStore::kMaxObjectSize) // it grew while being read
            throw EQuarantine(tooLarge(path));
        if (copy->write(buffer.data(), got) != got)
            throw EQuarantine(QStringLiteral("Cannot write to %1").arg(folder),
                              copy->errorString());
    }
    if (!copy->seek(0))
        throw EQuarantine(QStringLiteral("Cannot write to %1").arg(folder), copy->errorString());
    return copy;
}

// Puts a finished object archive in the place of its reservation, in one step.
void replaceReservation(const QString& built, const QString& object)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(built).toStdString(),
                            QFile::encodeName(object).toStdString(), error);
    if (error)
        throw EQuarantine(QStringLiteral("Cannot write %1").arg(object),
                          QString::fromStdString(error.message()));
}

} // namespace

QuarantineBatch::QuarantineBatch(const QuarantineStore& store) : m_store(store)
{
    // The ids taken when the batch begins; commit() checks again under the lock.
    try {
        TZLBArc2 index;
        if (QFileInfo::exists(store.indexPath())) {
            index.OpenArchive(store.indexPath());
            for (const QString& id : readIndexText(index).sections())
                m_indexedAtStart.insert(id.toLower());
        }
    } catch (const EZLBArchive&) {
        // A damaged index fails the commit, with its cause.
    }
}

QuarantineBatch::~QuarantineBatch()
{
    for (const Staged& staged : m_staged)
        discard(staged.id);
}

void QuarantineBatch::discard(const QString& id)
{
    QFile::remove(m_store.objectPath(id) + QStringLiteral(".new"));
    QFile::remove(m_store.objectPath(id));
}

QString QuarantineBatch::reserveId(const QSet<QString>& indexed)
{
    for (int attempt = 0; attempt < kIdAttempts; ++attempt) {
        const QString id = m_store.makeId();
        if (!QuarantineStore::validId(id) || indexed.contains(id.toLower()))
            continue;
        QFile reservation(m_store.objectPath(id));
        // NewOnly: created here or not at all; an existing archive is never
        // taken over, whoever made it.
        if (reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return id;
        if (QFileInfo::exists(m_store.objectPath(id)) ||
            QFileInfo(m_store.objectPath(id)).isSymLink())
            continue; // taken: a clash must never cost the copy of a file
        throw EQuarantine(QStringLiteral("Cannot write to %1").arg(m_store.folder()),
                          reservation.errorString());
    }
    throw EQuarantine(QStringLiteral("No free object id in %1").arg(m_store.folder()));
}

QString QuarantineBatch::add(const QString& path, const QString& threatName, FileReader& content)
{
    const QString folder = m_store.folder();
    if (folder.isEmpty())
        throw EQuarantine(QStringLiteral("The quarantine is off"));
    // Each object is an archive of its own, and archives stay below 2 GiB.
    if (content.size() > QuarantineStore::kMaxObjectSize)
        throw EQuarantine(tooLarge(path));
    // One level only; another removal may be making it at the same moment.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder) && !QFileInfo(folder).isDir())
        throw EQuarantine(QStringLiteral("Cannot create the folder %1").arg(folder));
    std::unique_ptr<QIODevice> copy = spool(path, content, folder);

    const QString id = reserveId(m_indexedAtStart);
    const QString object = m_store.objectPath(id);
    try {
        // Built beside its reserved name, then renamed over the reservation.
        const QString building = object + QStringLiteral(".new");
        QFile::remove(building);
        TZLBArc2 archive;
        archive.SyncWrites = false; // commit() syncs all copies at once
        archive.CreateArchive(building);
        archive.AddFromStream(id, *copy, false);
        archive.CloseArchive();
        replaceReservation(building, object);
    } catch (const EZLBArchive& e) {
        discard(id);
        throw EQuarantine(QStringLiteral("Cannot write to %1").arg(folder), e.message());
    } catch (...) {
        discard(id);
        throw;
    }
    m_staged.push_back(
        {id, path, threatName, QuarantineStore::formatDealTime(QDateTime::currentDateTime())});
    return id;
}

void QuarantineBatch::moveToFreshId(Staged& staged, const QSet<QString>& indexed)
{
    const QString id = reserveId(indexed);
    try {
        TZLBArc2 old;
        old.OpenArchive(m_store.objectPath(staged.id));
        QByteArray content = old.ExtractToMemory(staged.id);
        old.CloseArchive();
        QBuffer source(&content);
        source.open(QIODevice::ReadOnly);
        const QString building = m_store.objectPath(id) + QStringLiteral(".new");
        QFile::remove(building);
        TZLBArc2 archive;
        archive.CreateArchive(building);
        archive.AddFromStream(id, source, false);
        archive.CloseArchive();
        replaceReservation(building, m_store.objectPath(id));
    } catch (const EZLBArchive& e) {
        discard(id);
        throw EQuarantine(QStringLiteral("Cannot write to %1").arg(m_store.folder()), e.message());
    } catch (...) {
        discard(id);
        throw;
    }
    discard(staged.id);
    staged.id = id;
}

void QuarantineBatch::commit()
{
    if (m_staged.empty())
        return;
    try {
        // The copies reach the disk before any section names them.
        if (!syncFileSystem(m_store.folder()))
            throw EQuarantine(QStringLiteral("Cannot write to %1").arg(m_store.folder()),
                              QStringLiteral("the copies could not be flushed to the disk"));
        QuarantineIndex index(m_store);
        QSet<QString> indexed;
        for (const QString& id : index.text().sections())
            indexed.insert(id.toLower());
        for (Staged& staged : m_staged) {
            // Another removal indexed this id after its archive had gone: draw again.
            if (indexed.contains(staged.id.toLower()))
                moveToFreshId(staged, indexed);
            indexed.insert(staged.id.toLower());
            index.text().writeString(staged.id, QStringLiteral("VirusName"), staged.threatName);
            index.text().writeString(staged.id, QStringLiteral("Path"), staged.path);
            index.text().writeString(staged.id, QStringLiteral("DealTime"), staged.dealTime);
        }
        index.save();
    } catch (...) {
        // The index is as it was: no section names these copies, so they go.
        for (const Staged& staged : m_staged)
            discard(staged.id);
        m_staged.clear();
        throw;
    }
    // From here on the sections name the copies: they stay whatever follows.
    const std::vector<Staged> committed = std::move(m_staged);
    m_staged.clear();
    if (!syncFileSystem(m_store.folder()))
        throw EQuarantine(QStringLiteral("Cannot write to %1").arg(m_store.folder()),
                          QStringLiteral("the index could not be flushed to the disk"));
    for (const Staged& staged : committed)
        m_indexedAtStart.insert(staged.id.toLower());
}

} // namespace veridon
