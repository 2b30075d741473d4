/*
 * Writes the two definition archives a scan reads into a program folder, using the archive builder
 * from ArchiveFixture. writeDefinitions fixes each archive's member list and passes the few
 * members that have content to writeArchive. writeArchive fills every other member with empty
 * data.
 */
#include "support/DefinitionFixture.h"

#include "support/ArchiveFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace veridon::test {
namespace {

void writeArchive(const QString& path, const QStringList& members,
                  const QHash<QString, QByteArray>& contents)
{
    FixtureArchive archive;
    for (const QString& name : members)
        archive.members.push_back({name, contents.value(name), 2});
    QFile file(path);
    // Failing to open or write throws, so the test stops instead of running against a half-written
    // archive.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(buildArchive(archive)) < 0)
        throw std::runtime_error("cannot write a definition archive");
}

} // namespace

void writeDefinitions(const QString& programDir, const QByteArray& coreHashLines,
                      const QByteArray& version)
{
    const QStringList shared = {
        "HotSpot.db",        "White.db",  "Dda.db",    "Dir.db",  "BHO.db",   "Replace.db",
        "TrackingCookie.db", "HotKey.db", "HotVal.db", "Guid.db", "Extra.db", "Version.db"};
    writeArchive(QDir(programDir).filePath("Core.def"),
                 QStringList{"Hash.db"} + shared + QStringList{"StringS.db"},
                 {{"Hash.db", coreHashLines}});
    writeArchive(QDir(programDir).filePath("Addition.def"),
                 QStringList{"Hash_Add.db"} + shared + QStringList{"StringS_Add.db", "Info.db"},
                 {{"Info.db", "[main]\r\nVersion=" + version + "\r\nCoreVer=" + version + "\r\n"}});
}

QByteArray md5Hex(const QByteArray& bytes)
{
    // toHex yields lower-case digits, two per digest byte.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

} // namespace veridon::test
