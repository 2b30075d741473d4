/*
 * Carries one run's state between the scan code and its host: counters, progress position, stop
 * flag, pause gate and a digest cache that is handed in and out. handOver builds each detection
 * record and keeps the infected count equal to the host's rows. The showObject variants limit how
 * often the display updates through displayDue, and two of them also move the progress bar.
 */
#include "engine/session/ScanSession.h"

#include "engine/files/DigestCache.h"
#include "platform/Environment.h"
#include "platform/FolderHandle.h"
#include "platform/TAppFrame.h"

namespace veridon {
namespace {

constexpr int kDisplayEvery = 21;
constexpr int kDisplayIntervalMs = 100;
constexpr int kFileProgressShare = 46;

} // namespace

ScanSession::ScanSession(ScanHost& host, Environment& environment, ScanOptions options)
    : m_host(host), m_environment(environment), m_options(std::move(options))
{
}

ScanSession::~ScanSession() = default;

const TAppFrame& ScanSession::appFrame()
{
    if (!m_appFrame)
        m_appFrame = std::make_unique<TAppFrame>(m_environment, QString());
    return *m_appFrame;
}

void ScanSession::setScanCache(std::unique_ptr<DigestCache> cache)
{
    m_cache = std::move(cache);
}

std::unique_ptr<DigestCache> ScanSession::takeScanCache()
{
    return std::move(m_cache);
}

bool ScanSession::stopRequested()
{
    // Each stop poll is also a pause point, so a paused thread blocks in pass() before it reads
    // the flag.
    m_pause.pass();
    return m_stop.load(std::memory_order_relaxed);
}

void ScanSession::requestStop()
{
    // The flag is set before the gate opens, so a thread woken from a pause reads true.
    m_stop = true;
    m_pause.release();
}

FileId ScanSession::identityOf(const QString& path) const
{
    QString name;
    const std::unique_ptr<FolderHandle> folder =
        openParentFolder(m_environment.files(), path, name);
    // Gives an empty FileId when the parent folder cannot be opened or the name cannot be looked
    // up in it.
    const std::optional<FileEntry> entry = folder ? folder->stat(name) : std::nullopt;
    return entry ? entry->id : FileId{};
}

void ScanSession::handOver(int check, int signatureIndex, const QString& threatName,
                           const QString& typeText, const QString& objectText,
                           const QString& extraText, bool cookie)
{
    // Incremented before the host call because the host is given the count that includes this
    // detection.
    ++m_infected;
    m_handedOver.append(objectText);
    // The id code is the check number, a dash and the one-based signature index: check 3 with
    // index 0 gives "3-1".
    TDetectionRecord record{threatName,
                            typeText,
                            objectText,
                            extraText,
                            QString::number(check) + QLatin1Char('-') +
                                QString::number(signatureIndex + 1),
                            cookie ? m_options.cookieRiskLevel : m_options.riskLevel};
    if (typeText == ObjectType::kFile || typeText == ObjectType::kFolder ||
        typeText == ObjectType::kMemoryProcess)
        record.objectId = identityOf(objectText);
    // The host refuses duplicates and white-listed objects; the counter then
    // goes back, so it always agrees with the rows.
    if (!m_host.addDetection(record, m_infected))
        --m_infected;
}

bool ScanSession::displayDue()
{
    // The display updates only when the scanned count is a multiple of 21 and at least 100 ms have
    // passed since the last update; the first such call passes because the timer has not yet
    // started.
    if (m_scanned % kDisplayEvery != 0)
        return false;
    if (m_sinceDisplay.isValid() && m_sinceDisplay.elapsed() < kDisplayIntervalMs)
        return false;
    m_sinceDisplay.start();
    return true;
}

void ScanSession::showObject(const QString& objectText)
{
    if (displayDue())
        m_host.showObject(objectText, m_scanned, m_infected);
}

void ScanSession::showObjectWithFileProgress(const QString& objectText)
{
    if (!displayDue())
        return;
    m_host.showObject(objectText, m_scanned, m_infected);
    // Raising the estimate keeps the examined share at most 1, so the offset stays within 46 above
    // the area base: an estimate of 200 with 100 files examined gives the base plus 23.
    if (m_filesExamined > m_fileEstimate)
        m_fileEstimate = m_filesExamined;
    setProgress(m_areaBase + int(m_filesExamined * kFileProgressShare / m_fileEstimate), m_maximum);
}

void ScanSession::showObjectGrowing(const QString& objectText)
{
    if (!displayDue())
        return;
    m_host.showObject(objectText, m_scanned, m_infected);
    // Position and maximum each grow by one per update, so the bar moves without a known end: 50
    // of 100 becomes 51 of 101.
    setProgress(m_position + 1, m_maximum + 1);
}

void ScanSession::showArea(const QString& statusText)
{
    m_host.showArea(statusText);
}

void ScanSession::resetProgress()
{
    m_position = 2;
    m_maximum = 100;
    m_host.resetProgress();
}

void ScanSession::areaStep(int itemIndex, int itemCount, int share)
{
    // Spreads `share` over the items so that the last item reaches the full share: index 2 of 5
    // with a share of 40 gives 20, and one item or none gives the whole share.
    const int offset = itemCount > 1 ? itemIndex * share / (itemCount - 1) : share;
    setProgress(m_areaBase + offset, m_maximum);
}

void ScanSession::finishProgress()
{
    setProgress(100, 100);
}

void ScanSession::setProgress(int position, int maximum)
{
    m_position = position;
    m_maximum = maximum;
    m_host.setProgress(position, maximum);
}

} // namespace veridon
