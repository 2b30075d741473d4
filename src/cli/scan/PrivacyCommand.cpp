/*
 * Runs the privacy analysis on the environment at the default or given prefix and writes its
 * report to standard output as text lines or as one JSON object. While the analysis runs,
 * TerminalPrivacyProgress draws the current item and percentage on a ProgressLine on standard
 * error, but only when that stream is a terminal. The line is cleared before the report is
 * written, so the two never mix.
 */
#include "cli/scan/PrivacyCommand.h"

#include "cli/scan/ProgressLine.h"
#include "platform/Environment.h"
#include "tools/PrivacyAnalysis.h"
#include "tools/PrivacyProgress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace veridon::cli {
namespace {

// The analysis's label and bar as a line on the terminal.
class TerminalPrivacyProgress : public PrivacyProgress
{
public:
    explicit TerminalPrivacyProgress(std::FILE* stream) : m_line(stream) {}

    void showItem(const QString& text) override
    {
        m_item = text;
        draw();
    }
    void setPosition(int position) override
    {
        // Only a change of position redraws, while showItem always redraws.
        if (position != m_position) {
            m_position = position;
            draw();
        }
    }
    void end() { m_line.end(); }

private:
    void draw()
    {
        m_line.draw(QStringLiteral("%1% Privacy analysis | ").arg(m_position, 3), m_item);
    }

    ProgressLine m_line;
    QString m_item;
    int m_position = 0;
};

QByteArray formatReport(const PrivacyAnalysisResult& analysis, bool json)
{
    // For text, the lines are joined by line feeds with one more at the end; an empty report
    // writes nothing at all.
    if (!json)
        return analysis.report.isEmpty()
                   ? QByteArray()
                   : (analysis.report.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // Written by hand so that "result" comes first, as people read it.
    const QByteArray report =
        QJsonDocument(QJsonArray::fromStringList(analysis.report)).toJson(QJsonDocument::Compact);
    // For example, result 2 with the report ["a"] gives {"result":2,"report":["a"]} followed by a
    // line feed.
    return "{\"result\":" + QByteArray::number(analysis.result) + ",\"report\":" + report + "}\n";
}

} // namespace

int runPrivacy(CommandContext& context)
{
    CommandLine& line = context.line;
    const std::optional<QString> selection = line.takeValue(QStringLiteral("--selection"));
    const QString format =
        line.takeValue(QStringLiteral("--format")).value_or(QStringLiteral("text"));
    // The format is checked before the analysis runs, so a bad value fails at once.
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        throw std::runtime_error("--format takes text or json");
    if (!line.words.isEmpty())
        throw std::runtime_error("privacy: unexpected argument " +
                                 line.words.first().toStdString());

    const std::unique_ptr<Environment> environment =
        Environment::open(Environment::defaultPrefix(line.prefix));
    TerminalPrivacyProgress progress(isatty(fileno(stderr)) ? stderr : nullptr);
    const PrivacyAnalysisResult analysis =
        runPrivacyAnalysis(*environment, context.paths.dataDir, selection, &progress);
    progress.end();

    const QByteArray out = formatReport(analysis, format == QLatin1String("json"));
    // A short write or a failed flush is reported as an error rather than leaving a silently cut
    // report.
    if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()) ||
        std::fflush(stdout) != 0)
        throw std::runtime_error("cannot write the report");
    return kExitClean;
}

} // namespace veridon::cli
