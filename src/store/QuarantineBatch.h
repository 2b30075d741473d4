#pragma once

#include "platform/FileSystem.h"

#include <QSet>
#include <QString>
#include <vector>

namespace veridon {

class QuarantineStore;

// Files put into the quarantine together. add() writes each copy into an object
// archive of its own at once; commit() makes all copies durable and then writes
// all their sections with one change of the index, under the store's lock. So
// the index is written once per batch, not once per file, and a file may be
// deleted once commit() has returned: its copy and its section are both on the
// disk. Copies that were never committed are removed when the batch ends.
class QuarantineBatch
{
public:
    explicit QuarantineBatch(const QuarantineStore& store);
    ~QuarantineBatch();
    QuarantineBatch(const QuarantineBatch&) = delete;
    QuarantineBatch& operator=(const QuarantineBatch&) = delete;

    // Copies `content` (read to its end; `path` is the Windows path it has) into
    // a new object archive under a fresh id, which it returns. Throws
    // EQuarantine when the file is larger than the store's limit, cannot be read
    // or the archive cannot be written; nothing of it then stays.
    QString add(const QString& path, const QString& threatName, FileReader& content);

    // Writes the sections of every copy added since the last commit. Throws
    // EQuarantine (a damaged index, a failed write); none of those copies is
    // then indexed, and they are removed again.
    void commit();

private:
    struct Staged
    {
        QString id;
        QString path;
        QString threatName;
        QString dealTime;
    };

    // Reserves a fresh id: an empty file of that name, created exclusively, so
    // that no other removal running at once can take it.
    QString reserveId(const QSet<QString>& indexed);
    // Gives a staged copy whose id the index took meanwhile a new id.
    void moveToFreshId(Staged& staged, const QSet<QString>& indexed);
    void discard(const QString& id);

    const QuarantineStore& m_store;
    QSet<QString> m_indexedAtStart; // lower-case ids of the index as the batch began
    std::vector<Staged> m_staged;
};

} // namespace veridon
