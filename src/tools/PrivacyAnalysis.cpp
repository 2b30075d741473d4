/*
 * Runs the privacy analysis as the status check needs it, with English report texts and no pacing.
 * Both entry points go through a TPrivacyScanner built for the data folder. They return its count
 * of problems, and runPrivacyAnalysis also returns the report lines.
 */
#include "tools/PrivacyAnalysis.h"

#include "tools/TPrivacyScanner.h"
#include "tools/TraceWipeConfig.h"

namespace veridon {

QStringList privacyReportTexts()
{
    // The order must follow TPrivacyScanner::TextIndex; the scanner fills each "%s" with a total
    // or a report line.
    return {
        QStringLiteral("Privacy Analysis Report"),
        QStringLiteral("Total: %s items to be removed"),
        QStringLiteral("Total: %s files to be removed"),
        QStringLiteral("Details of items to be removed."),
        QStringLiteral("Typed URLs"),
        QStringLiteral("Auto Fill Form"),
        QStringLiteral("Marked for deletion when you restart computer: %s"),
        QStringLiteral("Auto Sweep"),
        QStringLiteral("Cindral is sweeping your privacy traces."),
        QStringLiteral("Note: Cannot erase privacy of Firefox while it is running."),
    };
}

PrivacyAnalysisResult runPrivacyAnalysis(const Environment& environment, const QString& dataDir,
                                         const std::optional<QString>& selection,
                                         PrivacyProgress* progress)
{
    TPrivacyScanner scanner(environment, dataDir, privacyReportTexts());
    // Without pacing, the 100 ms pause after each item is skipped.
    scanner.setPacing(false);
    PrivacyAnalysisResult analysis;
    // value_or evaluates its argument first, so TW_Config.ini is read even when a selection is
    // given; that result is then discarded.
    analysis.result = scanner.Analyze(selection.value_or(TraceWipeConfig::readSelection(dataDir)),
                                      analysis.report, progress);
    return analysis;
}

int privacyProblemCount(const Environment& environment, const QString& dataDir)
{
    // The report lines are built but discarded here.
    return runPrivacyAnalysis(environment, dataDir).result;
}

} // namespace veridon
