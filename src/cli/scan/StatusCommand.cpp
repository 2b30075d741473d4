/*
 * Prints the Status page values for the status subcommand, optionally with the results of the
 * security check. runStatus reads --check and --format, opens the inspected environment, and loads
 * the settings. It computes the status from those settings, the security center and the
 * environment's registry, and with --check it also runs TCheckThread directly. statusLines gives
 * one fixed list of keys, labels and values that both asJson and asText walk, so the two formats
 * name the same fields.
 */
#include "cli/scan/StatusCommand.h"

#include "app/SecurityStatus.h"
#include "app/TCheckThread.h"
#include "app/TSetting.h"
#include "cli/scan/EnvCommand.h"
#include "platform/Environment.h"
#include "platform/SecurityCenter.h"
#include "platform/SecurityHoles.h"
#include "tools/PrivacyAnalysis.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <stdexcept>

namespace veridon::cli {
namespace {

// One status value with its JSON key and its text label; both pointers are string literals from
// statusLines.
struct Line
{
    const char* key;   // in json
    const char* label; // in text
    QString value;
};

QList<Line> statusLines(const SecurityStatus& status)
{
    return {
        {"realTimeProtection", "Real-time Protection", status.fileProtection.text},
        {"lastScan", "Last Scan", status.lastScan},
        {"lastDetections", "Last Detections", status.lastDetections},
        {"definitionVersion", "Definition Version", status.definitionVersion},
        {"definitionCount", "Definition Count", status.definitionCount},
        {"lastUpdate", "Last Update", status.lastUpdate.text},
        {"antivirus", "Antivirus", status.antivirus.text},
        {"firewall", "Firewall", status.firewall.text},
        {"autoUpdate", "Automatic Update", status.autoUpdate.text},
        {"dogDetection", "DOG Detection", status.dogDetection.text},
        {"autoScan", "Automatic Scan", status.autoScan.text},
    };
}

QByteArray asJson(const SecurityStatus& status, const std::optional<CheckFindings>& findings)
{
    QJsonObject object;
    for (const Line& line : statusLines(status))
        object.insert(QLatin1String(line.key), line.value);
    if (findings) {
        object.insert(QStringLiteral("scanNeeded"), findings->scanNeeded);
        // holes is JSON null when the findings hold no count.
        object.insert(QStringLiteral("holes"), findings->holes ? QJsonValue(*findings->holes)
                                                               : QJsonValue(QJsonValue::Null));
        object.insert(QStringLiteral("privacyProblems"), findings->privacyProblems);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray asText(const SecurityStatus& status, const std::optional<CheckFindings>& findings,
                  const QString& programDir)
{
    QString text;
    for (const Line& line : statusLines(status))
        text += QLatin1String(line.label) + QStringLiteral(": ") + line.value + u'\n';
    if (findings) {
        text += QStringLiteral("Scan Needed: ") +
                (findings->scanNeeded ? QStringLiteral("yes") : QStringLiteral("no")) + u'\n';
        // Without a count, the text names the security holes library that was looked for, in
        // native separators.
        text += QStringLiteral("Security Holes: ") +
                (findings->holes
                     ? QString::number(*findings->holes)
                     : QStringLiteral("not counted (no plug-in %1)")
                           .arg(QDir::toNativeSeparators(securityHolesLibrary(programDir)))) +
                u'\n';
        text += QStringLiteral("Privacy Problems: ") + QString::number(findings->privacyProblems) +
                u'\n';
    }
    // Text goes out in the local 8-bit encoding, while toJson produces UTF-8.
    return text.toLocal8Bit();
}

} // namespace

int runStatus(CommandContext& context)
{
    CommandLine& line = context.line;
    const bool check = line.takeFlag(QStringLiteral("--check"));
    bool json = false;
    if (const auto format = line.takeValue(QStringLiteral("--format"))) {
        // Only text and json are accepted; status has no tsv form.
        if (*format != QLatin1String("text") && *format != QLatin1String("json"))
            throw std::runtime_error("--format takes text or json");
        json = *format == QLatin1String("json");
    }
    // Anything left on the line is refused, so status takes no targets.
    if (!line.words.isEmpty())
        throw std::runtime_error("status takes --check and --format only, not " +
                                 line.words.first().toStdString());

    const std::unique_ptr<Environment> environment = openInspectedEnvironment(line);
    TSetting settings(context.paths, *environment);
    settings.Load();
    const std::unique_ptr<SecurityCenter> center = createSecurityCenter();
    const SecurityStatus status = computeStatus(settings, *center, environment->registry());
    std::optional<CheckFindings> findings;
    if (check)
        findings = TCheckThread(
                       settings.LastScan, context.paths.programDir,
                       [&] { return privacyProblemCount(*environment, context.paths.dataDir); },
                       std::chrono::milliseconds(0))
                       .run();

    const QByteArray out =
        json ? asJson(status, findings) : asText(status, findings, context.paths.programDir);
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
    // The exit code does not reflect the findings.
    return kExitClean;
}

} // namespace veridon::cli
