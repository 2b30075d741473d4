/*
 * Carries a scan from the command line to printed results. parseScanRequest takes the scan options
 * off the CommandLine and leaves the targets. planScan turns the request into the window's
 * ScanPlan, with every target as a Windows path. runScan drives the run: it opens the environment,
 * merges the request with config.ini, runs ScanWorkflow with a CliScanHost, records statistics
 * around the scan and any removal, and prints the rows through formatRows, with an exit code that
 * tells whether detections remain.
 */
#include "cli/scan/ScanRun.h"

#include "app/ScanStatistics.h"
#include "app/ScanWorkflow.h"
#include "app/TDataState.h"
#include "app/TIgnore.h"
#include "app/TSetting.h"
#include "cli/scan/CliScanHost.h"
#include "platform/Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace veridon::cli {
namespace {

bool isWindowsPath(const QString& path)
{
    // Matches a drive letter and colon that either end the text or are followed by a slash or
    // backslash. "C:", "c:/x" and "D:\y" are Windows paths; "C:x" and "/home/x" are not.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
    return drive.match(path).hasMatch();
}

// An on/off option pair: nothing when neither is given.
std::optional<bool> takeSwitch(CommandLine& line, const QString& on, const QString& off)
{
    // Both flags are taken before the check, so neither is left behind to be reported as an
    // unknown option. --no-all-files alone gives false; --all-files alone gives true.
    const bool yes = line.takeFlag(on);
    const bool no = line.takeFlag(off);
    if (yes && no)
        throw std::runtime_error(on.toStdString() + " and " + off.toStdString() +
                                 " exclude each other");
    return yes || no ? std::optional<bool>(yes) : std::nullopt;
}

// The statistics are the status page's; a run that cannot save them says so.
void warnUnsaved(bool saved, const TSetting& settings)
{
    if (!saved)
        std::fprintf(stderr, "veridon-scan: cannot save %s\n",
                     QDir::toNativeSeparators(settings.configPath()).toLocal8Bit().constData());
}

} // namespace

ScanRequest parseScanRequest(CommandLine& line)
{
    ScanRequest request;
    // Every option is taken off the line before the unknown-option check below. Any word still
    // starting with -- is therefore an error, including a target whose name begins that way.
    const bool full = line.takeFlag(QStringLiteral("--full"));
    const auto one = line.takeValue(QStringLiteral("--one"));
    if (const auto areas = line.takeValue(QStringLiteral("--areas"))) {
        static const QRegularExpression bits(QStringLiteral("^[01]*$"));
        if (!bits.match(*areas).hasMatch())
            throw std::runtime_error("--areas takes a text of 0 and 1, like 11111111111");
        request.areasOverride = *areas;
    }
    request.allFiles =
        takeSwitch(line, QStringLiteral("--all-files"), QStringLiteral("--no-all-files"));
    if (const auto size = line.takeValue(QStringLiteral("--max-size"))) {
        bool ok = false;
        // The upper limit keeps 2047 << 20 = 2,146,435,072 bytes below 2^31 = 2,147,483,648; 2048
        // would not fit.
        request.maxSizeMb = size->toInt(&ok);
        // The thread keeps the size in bytes in a 32-bit number.
        if (!ok || *request.maxSizeMb < 0 || *request.maxSizeMb > 2047)
            throw std::runtime_error("--max-size takes megabytes from 0 to 2047");
    }
    if (const auto format = line.takeValue(QStringLiteral("--format"))) {
        const auto parsed = parseOutputFormat(*format);
        if (!parsed)
            throw std::runtime_error("--format takes text, tsv or json");
        request.format = *parsed;
    }
    request.remove = line.takeFlag(QStringLiteral("--remove"));
    request.quarantine =
        takeSwitch(line, QStringLiteral("--quarantine"), QStringLiteral("--no-quarantine"));
    request.ignoreList = !line.takeFlag(QStringLiteral("--no-ignore"));
    for (const QString& word : std::as_const(line.words))
        if (word.startsWith(QLatin1String("--")))
            throw std::runtime_error("unknown option " + word.toStdString());

    // Counts how many of the three target choices were given; with none, the request keeps its
    // Smart default.
    const int kinds = int(full) + int(one.has_value()) + int(!line.words.isEmpty());
    if (kinds > 1)
        throw std::runtime_error("--full, --one and targets exclude each other");
    if (full) {
        request.kind = ScanRequest::Kind::Full;
    } else if (one) {
        request.kind = ScanRequest::Kind::One;
        request.targets = QStringList{*one};
    } else if (!line.words.isEmpty()) {
        request.kind = ScanRequest::Kind::Custom;
        request.targets = line.words;
    }
    // The remaining words now live in request.targets; clearing them leaves nothing on the line.
    line.words.clear();
    return request;
}

QString windowsTarget(const FileSystem& files, const QString& target)
{
    QString windows = target;
    if (!isWindowsPath(target)) {
        // A relative host path is made absolute against the current directory before the
        // environment maps it to a drive.
        const QString host = QFileInfo(target).absoluteFilePath();
        windows = files.toWindowsPath(host);
        if (windows.isEmpty())
            throw std::runtime_error("no drive of the environment holds " + host.toStdString());
    }
    // A target that is not there would scan nothing and report a clean result.
    if (!files.exists(windows))
        throw std::runtime_error("no such file or folder: " + target.toStdString());
    return windows;
}

ScanPlan planScan(const ScanRequest& request, const FileSystem& files)
{
    QString targets;
    ScanKind kind = ScanKind::Smart;
    switch (request.kind) {
    case ScanRequest::Kind::Smart:
        break;
    case ScanRequest::Kind::Full:
        kind = ScanKind::Full;
        break;
    case ScanRequest::Kind::Custom:
        kind = ScanKind::Custom;
        // Each target ends with a semicolon, so C:\a and D:\b give "C:\a;D:\b;". A target that
        // cannot be resolved throws and stops the plan.
        for (const QString& target : request.targets)
            targets += windowsTarget(files, target) + QLatin1Char(';');
        break;
    case ScanRequest::Kind::One:
        kind = ScanKind::Separate;
        targets = windowsTarget(files, request.targets.value(0));
        break;
    }
    ScanPlan plan = veridon::planScan(kind, files, targets);
    // The areas are replaced after planning, so --areas overrides whatever the chosen kind would
    // scan; the default null string means no override.
    if (!request.areasOverride.isNull())
        plan.areasText = request.areasOverride;
    return plan;
}

int runScan(CommandContext& context)
{
    const ScanRequest request = parseScanRequest(context.line);
    const OwnPaths& paths = context.paths;
    std::unique_ptr<Environment> environment =
        Environment::open(Environment::defaultPrefix(context.line.prefix));
    const ScanPlan plan = planScan(request, environment->files());
    // The tree is listed while the settings and the definitions load.
    ScanOptions options;
    options.walkAhead = ScanWorkflow::walkAhead(plan, environment->files());

    // The window's settings: they give the defaults of this run, take its
    // statistics, and a first run leaves a complete config.ini.
    TSetting settings(paths, *environment);
    settings.Load();
    warnUnsaved(settings.update([](TSetting& s) { s.normalise(); }), settings);
    // Options given on the command line win; the loaded settings fill in the rest.
    options.scanAllFiles = request.allFiles.value_or(settings.ScanAllFiles);
    // Megabytes become bytes by a 20-bit shift in 64-bit arithmetic, so 10 MB gives 10,485,760.
    options.maxFileSize = std::int64_t(request.maxSizeMb.value_or(settings.ScanMaxFilesize)) << 20;
    const bool quarantine = request.quarantine.value_or(settings.QuarantineRemove);

    std::optional<TIgnore> ignore;
    // Unless --no-ignore was given, the ignore list is loaded and passed to the scan; otherwise
    // the scan gets nullptr.
    if (request.ignoreList) {
        ignore.emplace(paths.dataDir, paths.programDir);
        ignore->Load();
    }
    ScanWorkflow workflow(*environment, paths, settings);
    workflow.leaveOutProgressPauses(); // a command line shows no bar to watch
    // The host gets stderr only when stderr is a terminal; when stderr is redirected, it gets
    // nullptr.
    CliScanHost host(isatty(fileno(stderr)) ? stderr : nullptr);
    warnUnsaved(recordScanStart(settings), settings);
    const ScanOutcome scan = workflow.scan(plan, options, host, ignore ? &*ignore : nullptr);
    // The end is recorded even when the scan failed, before the failure is reported.
    warnUnsaved(recordScanEnd(settings, scan.detections), settings);
    // A failure exits with kExitError before anything is written to stdout.
    if (!scan.failure.isEmpty()) {
        host.endProgress();
        std::fprintf(stderr, "veridon-scan: %s\n", scan.failure.toLocal8Bit().constData());
        return kExitError;
    }
    // Unreadable items only produce a warning; they do not change the exit code.
    if (scan.unreadable > 0) {
        host.endProgress();
        std::fprintf(stderr,
                     "veridon-scan: warning: %lld unreadable files or folders were passed over\n",
                     static_cast<long long>(scan.unreadable));
    }

    const auto& rows = host.results().rows();
    std::optional<RemovalSummary> removal;
    // Removal runs only with --remove and at least one detection. It uses the folder that
    // quarantineFolder picks from the quarantine choice.
    if (request.remove && !rows.empty()) {
        removal = workflow.remove(quarantineFolder(quarantine, paths.stateFolder()), host);
        warnUnsaved(recordRemovalEnd(settings), settings);
    }
    host.endProgress();
    // The status page of a running window shows the new statistics.
    TDataState(TDataState::defaultObjectName())
        .SetString(QStringLiteral("maintotray_inform"), QStringLiteral("setting_changed"));

    QString summary;
    // Only the text format gets a summary, which formatRows appends as its last line.
    if (request.format == OutputFormat::Text) {
        const TextLookup text = workflow.text();
        summary = detectedCaption(text, qsizetype(rows.size()));
        if (scan.ignored > 0)
            summary += QStringLiteral(", ") + ignoredCaption(text, scan.ignored);
        if (removal)
            summary += QStringLiteral(", ") + removedCaption(text, removal->removed) +
                       QStringLiteral("\nScan log: ") + QDir::toNativeSeparators(removal->logPath);
    }
    const QByteArray out = formatRows(rows, request.format, request.remove, summary);
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
    // After a removal, only the rows that remain count; without a removal, any detection gives
    // kExitFound.
    const bool remains = removal ? !removal->remaining.empty() : !rows.empty();
    return remains ? kExitFound : kExitClean;
}

} // namespace veridon::cli
