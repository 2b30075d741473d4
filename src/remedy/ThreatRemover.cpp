#include "remedy/ThreatRemover.h"

#include "engine/session/ScanHost.h"
#include "engine/session/TDetectionRecord.h"
#include "platform/Environment.h"

#include <algorithm>

namespace veridon {
namespace {

const QString kValueMarker = QStringLiteral(" Value=");
// The pauses between rows are for the eye; past this much in all they would
// only hold up a long list (5,000 rows would wait 50 s).
constexpr int kRowPauseBudgetMs = 2000;
constexpr int kRowPauseMs = 10;

// Round() of the progress formulas: the nearest integer, halves to the even
// one, computed exactly for (n + 100) * 0.05.
int roundedTwentieth(int n)
{
    const long long q = (static_cast<long long>(n) + 100) * 5;
    long long whole = q / 100;
    const long long rest = q % 100;
    if (rest > 50 || (rest == 50 && whole % 2 != 0))
        ++whole;
    return static_cast<int>(whole);
}

// Splits a registry object text into root, key and (for values) value name.
bool splitRegistryObject(const QString& objectText, RegRoot& root, QString& key, QString& valueName,
                         bool& isValue)
{
    const qsizetype marker = objectText.indexOf(kValueMarker);
    isValue = marker >= 0;
    const QString keyText = isValue ? objectText.left(marker) : objectText;
    valueName = isValue ? objectText.mid(marker + kValueMarker.size()) : QString();
    if (!parseRegistryPath(keyText, root, key))
        return false;
    // A whole hive is never a detection: an object text without a key path is
    // damaged, and deleting "its" key would wipe the hive.
    return !key.isEmpty();
}

} // namespace

ThreatRemover::ThreatRemover(Environment& environment, RemovalServices services, RemovalHost& host,
                             Parameters parameters)
    : m_environment(environment), m_services(std::move(services)), m_host(host),
      m_parameters(std::move(parameters)),
      m_files(environment, m_services, m_parameters.quarantineFolder)
{
}

QString ThreatRemover::localised(const char* key, const char* defaultText) const
{
    const QString fallback = QString::fromLatin1(defaultText);
    const QString text =
        m_parameters.text ? m_parameters.text(QString::fromLatin1(key), fallback) : fallback;
    return text.isEmpty() ? fallback : text;
}

QString ThreatRemover::caption(const char* key, const char* defaultText, const QString& name) const
{
    return localised(key, defaultText) + QStringLiteral(" - ") + name;
}

QString ThreatRemover::outcomeCaption(const RemovalOutcome& outcome, const QString& name) const
{
    switch (outcome.step) {
    case RemovalOutcome::Step::Removed:
        break;
    case RemovalOutcome::Step::Quarantined:
        return caption("Quarantined", "Quarantined", name);
    case RemovalOutcome::Step::DeleteToReboot:
        return caption("DeleteToReboot", "Delete to reboot", name);
    case RemovalOutcome::Step::NotRemoved:
        // What stayed says why: "Not removed: <reason> - <threat name>".
        return localised("NotRemoved", "Not removed") + QStringLiteral(": ") + outcome.reason +
               QStringLiteral(" - ") + name;
    }
    return caption("Removed", "Removed", name);
}

void ThreatRemover::pause(int milliseconds) const
{
    if (m_services.progressPause)
        m_services.progressPause(milliseconds);
}

void ThreatRemover::run(const std::vector<ResultRow>& rows, const std::function<bool()>& stop)
{
    const auto stopped = [&stop] { return stop && stop(); };
    const int n = static_cast<int>(rows.size());
    const int share = roundedTwentieth(n);
    const int maximum = n + share + 100;

    m_host.setStatus(m_parameters.statusText);
    int position = 0;
    const auto setBar = [&](int to) {
        position = to;
        m_host.setProgress(position, maximum);
    };
    setBar(0);
    for (int step = 0; step < 100; ++step) {
        pause(20);
        setBar(position + 1);
    }
    int base = position;

    m_remaining.clear();
    const auto ticked = [&rows](int i) { return rows[std::size_t(i)].checked; };
    const auto isFileRow = [](const QString& type) {
        return type == ObjectType::kFile || type == ObjectType::kMemoryProcess;
    };
    // Every detected folder, ticked or not: what lies below one is reached from
    // it without following links.
    QStringList detectedFolders;
    std::vector<RemovalItem> files;
    for (int i = 0; i < n; ++i) {
        const TDetectionRecord& record = rows[std::size_t(i)].record;
        if (record.typeText == ObjectType::kFolder)
            detectedFolders.append(record.objectText);
        else if (ticked(i) && isFileRow(record.typeText))
            files.push_back({record.objectText, record.threatName, record.objectId});
    }
    m_files.setDetectedFolders(detectedFolders);
    // The files of all file rows at once: their copies are indexed together
    // and none is deleted before its copy and its section are on the disk.
    const std::vector<RemovalOutcome> fileOutcomes = m_files.removeFiles(files, stop);
    std::size_t nextFile = 0;

    std::vector<RemovalItem> folders;
    std::vector<std::size_t> folderRows;
    // Rows a stop request left untouched are not removed either.
    std::vector<bool> settled(std::size_t(n), false);
    for (int i = 0; i < n && !stopped(); ++i) {
        if (i > 1)
            setBar(base + i * n / (maximum - 1));
        if (i * kRowPauseMs < kRowPauseBudgetMs)
            pause(kRowPauseMs);
        if (!ticked(i))
            continue;
        const ResultRow& row = rows[std::size_t(i)];
        const std::size_t index = std::size_t(i);
        const QString& name = row.record.threatName;
        const QString& type = row.record.typeText;
        const QString& object = row.record.objectText;

        RemovalOutcome outcome{RemovalOutcome::Step::Removed, true, {}};
        if (type == ObjectType::kFolder) {
            folders.push_back({object, name, row.record.objectId});
            folderRows.push_back(index);
            continue; // its outcome comes after the other rows
        }
        if (type == ObjectType::kRegistryKey || type == ObjectType::kRegistryValue) {
            if (!deleteRegistryObject(object))
                outcome = {RemovalOutcome::Step::NotRemoved, false,
                           QStringLiteral("it is still in the registry")};
        } else if (type == ObjectType::kRegistryData) {
            if (!restoreRegistryData(object, row.record.extraText))
                outcome = {RemovalOutcome::Step::NotRemoved, false,
                           QStringLiteral("the good data could not be written back")};
        } else if (type == ObjectType::kCookies) {
            bool deleted = false;
            if (m_services.deleteCacheEntry) {
                try {
                    deleted = m_services.deleteCacheEntry(object);
                } catch (...) {
                }
            }
            if (!deleted)
                outcome = {RemovalOutcome::Step::NotRemoved, false,
                           QStringLiteral("the cookie entry could not be deleted")};
        } else if (isFileRow(type)) {
            outcome = fileOutcomes[nextFile++];
        }
        m_host.setCaption(index, outcomeCaption(outcome, name));
        settled[index] = true;
        // A row that failed keeps its image, so the list shows what is left.
        if (outcome.gone)
            m_host.setImageIndex(index, m_parameters.removedImageIndex);
        else
            m_remaining.push_back(index);
    }

    pause(100);
    base = position;
    for (std::size_t k = 0; k < folders.size() && !stopped(); ++k) {
        if (k > 1)
            setBar(base + int(k) * share / (maximum - 1));
        const std::size_t row = folderRows[k];
        const RemovalOutcome outcome = m_files.removeFolder(folders[k]);
        m_host.setCaption(row, outcomeCaption(outcome, folders[k].threatName));
        settled[row] = true;
        if (outcome.gone)
            m_host.setImageIndex(row, m_parameters.removedImageIndex);
        else
            m_remaining.push_back(row);
    }
    for (int i = 0; i < n; ++i)
        if (ticked(i) && !settled[std::size_t(i)])
            m_remaining.push_back(std::size_t(i));
    std::sort(m_remaining.begin(), m_remaining.end());

    m_host.setProgress(100, 100);
    m_host.postCommand(ScanCommand::kRemovalEnded, 0);
}

bool ThreatRemover::deleteRegistryObject(const QString& objectText)
{
    RegRoot root;
    QString key;
    QString valueName;
    bool isValue = false;
    if (!splitRegistryObject(objectText, root, key, valueName, isValue))
        return false;
    Registry& registry = m_environment.registry();
    try {
        if (isValue) {
            if (registry.keyExists(root, key))
                registry.deleteValue(root, key, valueName);
        } else {
            registry.deleteKeyTree(root, key);
        }
    } catch (...) {
        // Registry failures are silent: the row keeps its caption.
    }
    return isValue ? !registry.value(root, key, valueName) : !registry.keyExists(root, key);
}

bool ThreatRemover::restoreRegistryData(const QString& objectText, const QString& extraText)
{
    RegRoot root;
    QString key;
    QString valueName;
    bool isValue = false;
    if (!splitRegistryObject(objectText, root, key, valueName, isValue))
        return false;
    try {
        Registry& registry = m_environment.registry();
        // Opening without creating: a key that has gone meanwhile stays gone.
        if (!registry.keyExists(root, key))
            return true;
        const qsizetype caret = extraText.indexOf(QLatin1Char('^'));
        if (caret >= 0) {
            registry.writeString(root, key, valueName, extraText.mid(caret + 1));
            return true;
        }
        const qsizetype bar = extraText.indexOf(QLatin1Char('|'));
        if (bar < 0)
            return false;
        bool ok = false;
        const QString number = extraText.mid(bar + 1).trimmed();
        const qint64 value = number.toLongLong(&ok);
        if (!ok || value < INT32_MIN || value > qint64(UINT32_MAX))
            return false;
        registry.writeDword(root, key, valueName, static_cast<quint32>(value));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace veridon
