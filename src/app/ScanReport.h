#pragma once

#include "app/TextLookup.h"
#include "engine/session/ResultsModel.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace veridon {

class ShellFolders;
class TSetting;

// What the head of a report says besides the rows.
struct ReportHeader
{
    QString osName;      // see operatingSystemName
    QString fileVersion; // the program file's FileVersion
    QString definitionVersion;
    QDateTime time; // written in the regional short date, long time form
};

// The head of a report written at `time`: the scanned environment's Windows,
// this program's version and the definition version of the settings.
ReportHeader reportHeader(const TSetting& settings, const ShellFolders& folders,
                          const QDateTime& time = QDateTime::currentDateTime());

// The operating-system name of a GetVersionEx answer; empty off the NT platform.
QString operatingSystemName(int platformId, int major, int minor);
// The same from a "major.minor" text (the scanned environment's version); empty
// when the text is not of that form.
QString operatingSystemName(const QString& majorDotMinor);

// The report's lines: the eight head lines, then one per row in list order
// (caption, type, object and id code joined by ", ").
QStringList reportLines(const std::vector<ResultRow>& rows, const ReportHeader& header,
                        const TextLookup& text);

// Writes the report (CR LF, system code page), replacing the file; throws
// std::runtime_error when it cannot be written.
void writeReport(const QString& hostPath, const std::vector<ResultRow>& rows,
                 const ReportHeader& header, const TextLookup& text);

// Save Report's writing: the report into the file the user chose. Nothing when
// it was written, else the message to show (the window opens the file either way).
std::optional<QString> saveReport(const QString& hostPath, const std::vector<ResultRow>& rows,
                                  const ReportHeader& header, const TextLookup& text);

// The scan log's name for a time: "yyyy-mm-dd h-m-s.log".
QString scanLogName(const QDateTime& time);

// The folder of the scan logs: log/Scan in the own state folder.
QString scanLogFolder(const QString& stateDir);

// Writes the scan log of a removal run into the scan log folder (created with
// its parents) and returns its path.
QString writeScanLog(const QString& stateDir, const std::vector<ResultRow>& rows,
                     const ReportHeader& header, const TextLookup& text);

} // namespace veridon
