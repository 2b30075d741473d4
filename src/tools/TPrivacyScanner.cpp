/*
 * Runs the privacy analysis over the 42 positions of a selection string, calling each selected
 * item's handler with a context that shares one TraceTally, then writes the report from that
 * tally. The Firefox and Chrome running flags are set at the first position of each group and read
 * by that group's handlers through the context. Progress moves 2 per position, reaching 84, then
 * jumps to 100 once the report is written. cookieAddresses and databases answer from the tally of
 * the latest Analyze and are empty before any.
 */
#include "tools/TPrivacyScanner.h"

#include "platform/Environment.h"
#include "platform/TAppFrame.h"
#include "tools/PrivacyItems.h"
#include "tools/PrivacyProgress.h"
#include "tools/SizeText.h"
#include "tools/TraceWipeConfig.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

namespace veridon {
namespace {

constexpr int kProgressStep = 2;
constexpr auto kPacingPause = std::chrono::milliseconds(100);
constexpr int kReportThreshold = 10;
// A rule line of 90 dashes that frames the report header.
const QString kRule = QString(90, QLatin1Char('-'));

// The texts' "%s" filled in.
QString filled(QString text, const QString& value)
{
    // Only the first "%s" is replaced; a text without one comes back unchanged.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text : text.replace(at, 2, value);
}

} // namespace

TPrivacyScanner::TPrivacyScanner(const Environment& environment, QString configDir,
                                 QStringList texts)
    : m_environment(environment), m_configDir(std::move(configDir)), m_texts(std::move(texts))
{
}

bool TPrivacyScanner::selected(const QString& selection, int position) const
{
    // Positions are 1-based; positions beyond the selection's length, and any character other than
    // '1', count as not selected.
    return position <= selection.size() && selection[position - 1] == QLatin1Char('1');
}

bool TPrivacyScanner::anySelected(const QString& selection, int first, int last) const
{
    for (int position = first; position <= last; ++position) {
        if (selected(selection, position))
            return true;
    }
    return false;
}

int TPrivacyScanner::Analyze(const QString& selection, QStringList& memo, PrivacyProgress* progress)
{
    // Without a keep list from the configuration, the previous one stays.
    if (const auto keepList = TraceWipeConfig::readCookieKeepList(m_configDir))
        m_cookieKeepList = *keepList;
    m_stop = false;
    // Replaces any earlier tally, so each Analyze starts its counts from nothing.
    m_tally.emplace(m_environment, m_stop, progress);
    memo.clear();
    if (progress) {
        progress->showItem({});
        progress->setPosition(0);
    }

    const TAppFrame folders(m_environment, {});
    const ProcessTable& processes = m_environment.processes();
    int bar = 0;
    for (int position = 1; position <= kPrivacyItemCount; ++position) {
        // The running check is made only when some item of the group is selected, e.g. a selection
        // with just position 9 set still checks for FireFox.exe; otherwise the flag is set false.
        if (position == 7)
            m_firefoxRunning = anySelected(selection, 7, 11) &&
                               IsProcessRunning(processes, QStringLiteral("FireFox.exe"));
        if (position == 12)
            m_chromeRunning = anySelected(selection, 12, 16) &&
                              IsProcessRunning(processes, QStringLiteral("chrome.exe"));
        if (selected(selection, position)) {
            const PrivacyItem& item = privacyItems()[std::size_t(position - 1)];
            // A fresh context per item, but every one refers to the same tally and keep list.
            TraceContext context{*m_tally, folders, m_cookieKeepList, m_firefoxRunning,
                                 m_chromeRunning};
            item.handler(context, QString::fromLatin1(item.name));
        }
        bar += kProgressStep;
        if (progress)
            progress->setPosition(bar);
        // After a stop request the remaining positions still run, but without the pause.
        if (m_pacing && !m_stop)
            std::this_thread::sleep_for(kPacingPause);
    }

    const qint64 marked = writeReport(memo);
    if (progress)
        progress->setPosition(100);
    // Entries marked for restart are not counted: 8 other entries, 5 registry entries and 2 marked
    // give 11, above the threshold; a total of 10 or less returns 0. Large totals are capped at
    // INT_MAX.
    const qint64 found =
        qint64(m_tally->otherEntries()) + qint64(m_tally->registryEntries()) - marked;
    return found > kReportThreshold ? int(std::min<qint64>(found, INT_MAX)) : 0;
}

qint64 TPrivacyScanner::writeReport(QStringList& memo) const
{
    const TraceTally& tally = *m_tally;
    memo.append(text(kTitleText));
    // Relies on memo being empty on entry, which Analyze ensures, so this placeholder is memo[1]
    // for the total written below.
    memo.append(QString()); // the total, once the marked lines are known
    if (m_firefoxRunning)
        memo.append(text(kFirefoxRunningText));
    memo.append(kRule);
    memo.append(filled(text(kSizeTotalText), FormatSize(tally.totalSize())));
    memo.append(text(kDetailsText));
    memo.append(kRule);

    qint64 marked = 0;
    const QStringList& lines = tally.reportLines();
    const QStringList& paths = tally.entryPaths();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // reportLines and entryPaths are parallel lists; a line whose path is in the restart list
        // is wrapped in the marked text and counted.
        if (tally.restartList().contains(paths[i])) {
            memo.append(filled(text(kMarkedText), lines[i]));
            ++marked;
        } else {
            memo.append(lines[i]);
        }
    }
    const qint64 items = qint64(tally.registryEntries()) + qint64(tally.otherEntries()) - marked;
    memo[1] = filled(text(kItemsTotalText), QString::number(items));
    return marked;
}

QStringList TPrivacyScanner::cookieAddresses() const
{
    // Empty until Analyze has created a tally.
    return m_tally ? m_tally->cookieAddresses() : QStringList();
}

std::vector<RecordedDatabase> TPrivacyScanner::databases() const
{
    return m_tally ? m_tally->databases() : std::vector<RecordedDatabase>();
}

} // namespace veridon
