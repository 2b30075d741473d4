#pragma once

#include "tools/TraceTally.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

namespace veridon {

class Environment;
class PrivacyProgress;

// The privacy analysis: counts the traces that browsers, Windows and common
// applications leave in the scanned environment (histories, cookies, caches,
// saved form data, recently-used lists), adds up their size and writes a
// readable report. It only reads: removing traces is the trace-wiping
// program's business. One scanner serves one thread.
class TPrivacyScanner
{
public:
    // Indexes into the report texts the scanner is created with.
    enum TextIndex
    {
        kTitleText = 0,     // "Privacy Analysis Report"
        kItemsTotalText,    // "Total: %s items to be removed"
        kSizeTotalText,     // "Total: %s files to be removed"
        kDetailsText,       // "Details of items to be removed."
        kTypedUrlsText,     // "Typed URLs"
        kAutoFillText,      // "Auto Fill Form"
        kMarkedText,        // "Marked for deletion when you restart computer: %s"
        kAutoSweepText,     // "Auto Sweep"
        kSweepingText,      // "... is sweeping your privacy traces."
        kFirefoxRunningText // "Note: Cannot erase privacy of Firefox while it is running."
    };

    // `configDir` holds TW_Config.ini (the cookie keep list); `texts` are the
    // report texts by TextIndex.
    TPrivacyScanner(const Environment& environment, QString configDir, QStringList texts);

    // `Analyze`: examines the items `selection` selects ("1" at position i
    // selects item i; any other character, or the end of a shorter text, does
    // not), replaces the lines of `memo` with the report and returns the number
    // of traces found when it is above 10, else 0. Every count and list starts
    // afresh; the cookie keep list is read again when TW_Config.ini exists.
    int Analyze(const QString& selection, QStringList& memo, PrivacyProgress* progress = nullptr);

    // A pause of 100 ms after each item, on from creation: an analysis in the
    // background then leaves the machine to its user.
    void setPacing(bool on) { m_pacing = on; }
    // Asks a running Analyze to stop; callable from any thread.
    void Stop() { m_stop = true; }

    // Of the last Analyze: whether Firefox (Chrome) ran while positions 7-11
    // (12-16) were selected, the Internet Explorer cookies counted, and the
    // browser databases noted.
    bool firefoxRunning() const { return m_firefoxRunning; }
    bool chromeRunning() const { return m_chromeRunning; }
    QStringList cookieAddresses() const;
    std::vector<RecordedDatabase> databases() const;

private:
    bool selected(const QString& selection, int position) const;
    bool anySelected(const QString& selection, int first, int last) const;
    QString text(TextIndex index) const { return m_texts.value(index); }
    // The report into `memo`; returns the number of lines marked for restart.
    qint64 writeReport(QStringList& memo) const;

    const Environment& m_environment;
    QString m_configDir;
    QStringList m_texts;
    QStringList m_cookieKeepList;
    std::atomic<bool> m_stop = false;
    bool m_pacing = true;
    bool m_firefoxRunning = false;
    bool m_chromeRunning = false;
    std::optional<TraceTally> m_tally;
};

} // namespace veridon
