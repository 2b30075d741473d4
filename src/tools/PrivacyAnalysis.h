#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace veridon {

class Environment;
class PrivacyProgress;

// The privacy analysis as the status check runs it: the selection of
// TW_Config.ini in the data folder, the report texts in English, no pacing.

// The ten report texts, by TPrivacyScanner::TextIndex.
QStringList privacyReportTexts();

struct PrivacyAnalysisResult
{
    int result = 0;     // the number of privacy problems: the traces found above 10, else 0
    QStringList report; // the report's lines
};

// `selection` replaces the one of TW_Config.ini when given.
PrivacyAnalysisResult runPrivacyAnalysis(const Environment& environment, const QString& dataDir,
                                         const std::optional<QString>& selection = std::nullopt,
                                         PrivacyProgress* progress = nullptr);

// The number of privacy problems of the status check.
int privacyProblemCount(const Environment& environment, const QString& dataDir);

} // namespace veridon
