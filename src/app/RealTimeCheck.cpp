#include "app/RealTimeCheck.h"

#include "app/ScanServices.h"
#include "engine/files/FileCheck.h"
#include "engine/session/ResultsModel.h"
#include "engine/session/ScanSession.h"
#include "engine/signatures/SignatureSets.h"
#include "platform/Environment.h"
#include "platform/PathParts.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace veridon {
namespace {

// The host of the checks: keeps the detections of one file, nothing on screen.
class CheckHost final : public ScanHost
{
public:
    void beginRun(const QStringList& whiteList) override { m_whiteList = whiteList; }
    void resetProgress() override {}
    void showArea(const QString&) override {}
    void showObject(const QString&, std::int64_t, std::int64_t) override {}
    void setProgress(int, int) override {}
    bool addDetection(const TDetectionRecord& record, std::int64_t) override
    {
        return results.add(record);
    }
    void postCommand(int, int) override {}

    // Forgets the detections of the file before.
    void nextFile()
    {
        results.clear();
        results.beginRun(m_whiteList);
    }

    ResultsModel results;

private:
    QStringList m_whiteList;
};

} // namespace

struct RealTimeCheck::Loaded
{
    Loaded(Environment& environment, const ScanServices& services, std::int64_t maxFileSize)
        : session(host, environment, ScanOptions{{}, false, maxFileSize})
    {
        SignatureSets& sets = session.signatures();
        sets.load(services.readMember);
        sets.buildHashTables([] { return false; });
        host.beginRun(services.whiteList(sets.joined(QStringLiteral("White.db"))));
        try {
            session.setScanCache(services.openCache(sets.coreVersion()));
        } catch (const std::exception&) {
            // Without the cache every file is read in full: slower, as safe.
        }
        fileCheck = std::make_unique<FileCheck>(session, FileCheck::Display::Object);
    }

    CheckHost host;
    ScanSession session;
    std::unique_ptr<FileCheck> fileCheck;
};

RealTimeCheck::RealTimeCheck(Environment& environment, OwnPaths paths)
    : m_environment(environment), m_paths(std::move(paths))
{
}

RealTimeCheck::~RealTimeCheck()
{
    flush();
}

QString RealTimeCheck::archivesStamp() const
{
    QString stamp;
    // Every copy counts: a user's definition update beside an installed set changes the stamp.
    for (const QString& archive : {SignatureSets::kCoreArchive, SignatureSets::kAdditionArchive}) {
        for (const QString& copy : m_paths.definitionFiles(archive)) {
            const QFileInfo info(copy);
            stamp += QString::number(info.size()) + u'/' +
                     QString::number(info.lastModified().toMSecsSinceEpoch()) + u'/' +
                     QString::number(info.metadataChangeTime().toMSecsSinceEpoch()) + u';';
        }
    }
    return stamp;
}

bool RealTimeCheck::loadIfChanged(std::int64_t maxFileSize)
{
    const QString stamp = archivesStamp();
    if (m_loaded && stamp == m_stamp && maxFileSize == m_maxFileSize)
        return true;
    if (!m_loaded && !m_failure.isEmpty() && stamp == m_stamp)
        return false; // the same broken archives as before
    flush();
    m_loaded.reset();
    m_stamp = stamp;
    m_maxFileSize = maxFileSize;
    try {
        const ScanServices services = makeScanServices(m_environment, m_paths);
        m_loaded = std::make_unique<Loaded>(m_environment, services, maxFileSize);
        m_failure.clear();
    } catch (const std::exception& e) {
        m_failure = QString::fromUtf8(e.what());
    }
    return m_loaded != nullptr;
}

RealTimeCheck::Result RealTimeCheck::check(const QString& path, std::int64_t maxFileSize)
{
    const std::optional<FileEntry> entry = m_environment.files().stat(path);
    if (!entry || entry->isLink || entry->isSpecial || entry->isDirectory())
        return {};
    if (!loadIfChanged(maxFileSize))
        return {Verdict::NoDefinitions, std::nullopt};
    if (entry->size >= std::uint64_t(std::max<std::int64_t>(0, maxFileSize)))
        return {};

    // The cache knows a file by its last-write time, which any program may set
    // back after writing; its change time it cannot. A file changed after its
    // last write is therefore looked up by that later time: a stale row of the
    // earlier content is never taken for it.
    const std::uint64_t stamp = std::max(entry->lastWriteTime, entry->changeTime);
    m_loaded->host.nextFile();
    m_loaded->fileCheck->check(folderPart(path), namePart(path), entry->size, stamp);
    const std::vector<ResultRow>& rows = m_loaded->host.results.rows();
    if (rows.empty())
        return {Verdict::Clean, std::nullopt};
    if (DigestCache* cache = m_loaded->session.scanCache()) {
        try {
            cache->Forget(path);
        } catch (const std::exception&) {
        }
    }
    return {Verdict::Detected, rows.front().record};
}

void RealTimeCheck::flush()
{
    if (!m_loaded)
        return;
    if (DigestCache* cache = m_loaded->session.scanCache()) {
        try {
            cache->Flush();
        } catch (const std::exception&) {
            // The pending rows are lost; the files are hashed again next time.
        }
    }
}

} // namespace veridon
