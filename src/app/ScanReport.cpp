/*
 * Builds the text of a scan report and writes it as a file on the host. reportHeader gathers the
 * OS name, the program and definition versions and a time. reportLines turns that header and the
 * result rows into lines, with labels looked up through `text`. writeReport joins the lines with
 * CRLF, encodes them as ANSI text and replaces the host file. saveReport turns any failure into a
 * message, and writeScanLog picks a file named by the time under the state folder's log/Scan.
 */
#include "app/ScanReport.h"

#include "app/AnsiText.h"
#include "app/TSetting.h"
#include "platform/HostFiles.h"
#include "platform/ShellFolders.h"
#include "tools/WindowsName.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <stdexcept>

namespace veridon {

ReportHeader reportHeader(const TSetting& settings, const ShellFolders& folders,
                          const QDateTime& time)
{
    return {operatingSystemName(folders.windowsVersion()), QStringLiteral(VERIDON_VERSION),
            settings.DefinitionVersion, time};
}

// Empty for any platform but NT. GetWindowsName answers first; when it knows none, 6.1 becomes
// "Windows 7" and any other pair reads like "Windows 6.2" for major 6 and minor 2.
QString operatingSystemName(int platformId, int major, int minor)
{
    if (platformId != kPlatformWin32Nt)
        return {};
    // The report names every NT version; the utilities' names stop at Vista.
    const QString known = GetWindowsName(platformId, major, minor);
    if (!known.isEmpty())
        return known;
    if (major == 6 && minor == 1)
        return QStringLiteral("Windows 7");
    return QStringLiteral("Windows %1.%2").arg(major).arg(minor);
}

// Accepts only two dot-separated numbers after trimming: " 6.1 " is read as 6 and 1, while
// "6.1.7601" gives an empty name.
QString operatingSystemName(const QString& majorDotMinor)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)\\.(\\d+)$"));
    const auto match = form.match(majorDotMinor.trimmed());
    if (!match.hasMatch())
        return {};
    return operatingSystemName(kPlatformWin32Nt, match.captured(1).toInt(),
                               match.captured(2).toInt());
}

QStringList reportLines(const std::vector<ResultRow>& rows, const ReportHeader& header,
                        const TextLookup& text)
{
    // The time uses the system locale, short date then long time, joined by a space.
    const QLocale locale = QLocale::system();
    const QString when = locale.toString(header.time.date(), QLocale::ShortFormat) +
                         QLatin1Char(' ') +
                         locale.toString(header.time.time(), QLocale::LongFormat);
    // Eight header lines: title, blank, OS, version, definition version, time, blank and the
    // column head. Each label comes from `text` by its key, with its English form passed beside
    // it.
    QStringList lines{
        QStringLiteral("Teliq Veridon"),
        QString(),
        text(QStringLiteral("OS"), QStringLiteral("OS:")) + header.osName,
        text(QStringLiteral("Version"), QStringLiteral("Version:")) + header.fileVersion,
        text(QStringLiteral("DefineVersion"), QStringLiteral("Define Version:")) +
            header.definitionVersion,
        text(QStringLiteral("time"), QStringLiteral("Time:")) + when,
        QString(),
        text(QStringLiteral("Head"), QStringLiteral("|Name|Type|Description|ID|")),
    };
    const QString comma = QStringLiteral(", ");
    // One line for each row, in the order given, with its four fields joined by ", ".
    for (const ResultRow& row : rows)
        lines.append(row.caption + comma + row.record.typeText + comma + row.record.objectText +
                     comma + row.record.idCode);
    return lines;
}

void writeReport(const QString& hostPath, const std::vector<ResultRow>& rows,
                 const ReportHeader& header, const TextLookup& text)
{
    replaceHostFile(hostPath, encodeAnsiText(joinLinesCrLf(reportLines(rows, header, text))));
}

// Returns nullopt on success; any std::exception from writing becomes the looked-up failure
// message instead of being thrown.
std::optional<QString> saveReport(const QString& hostPath, const std::vector<ResultRow>& rows,
                                  const ReportHeader& header, const TextLookup& text)
{
    try {
        writeReport(hostPath, rows, header, text);
        return std::nullopt;
    } catch (const std::exception&) {
        return text(
            QStringLiteral("SaveReportFail"),
            QStringLiteral("Save Teliq Veridon Report failed! You can try again on other path."));
    }
}

// Date fields are zero-padded and time fields are not: a scan at 9:05:07 gets a name ending "
// 9-5-7.log".
QString scanLogName(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QStringLiteral("%1-%2-%3 %4-%5-%6.log")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

QString scanLogFolder(const QString& stateDir)
{
    return QDir(stateDir).filePath(QStringLiteral("log/Scan"));
}

QString writeScanLog(const QString& stateDir, const std::vector<ResultRow>& rows,
                     const ReportHeader& header, const TextLookup& text)
{
    const QString folder = scanLogFolder(stateDir);
    // mkpath succeeds when the folder already exists, so only a failure to create it throws;
    // exceptions from writeReport pass through to the caller.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create folder " + folder.toStdString());
    const QString path = QDir(folder).filePath(scanLogName(header.time));
    writeReport(path, rows, header, text);
    return path;
}

} // namespace veridon
