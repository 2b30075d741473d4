/*
 * Turns scan result rows into the bytes a command prints: one padded line per row plus an optional
 * summary line, tab-separated columns, or an indented JSON array. parseOutputFormat maps the
 * --format word to the enum. escapeControls keeps object names, captions and extra text from
 * reaching a terminal raw in the text format. With withCaption each row also carries its caption:
 * as a seventh TSV column, as a "caption" key, or in place of the threat name inside the text
 * line's brackets.
 */
#include "cli/scan/ScanOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace veridon::cli {
namespace {

// A field of a tab-separated line: tabs and line ends inside it (possible in
// registry data) would break the columns, so they become blanks.
QString tsvField(QString text)
{
    // Only tab, line feed and carriage return are replaced; other control characters pass through
    // unchanged.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

} // namespace

QString escapeControls(const QString& text)
{
    // Covers C0 controls, which include tab and line ends, DEL at 0x7F, and the C1 range 0x80 to
    // 0x9F. Each one becomes two lowercase hex digits, so "a\nb" comes out as a\x0ab.
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    };
    // Text without any such character is returned as it is, without being rebuilt.
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString escaped;
    // The extra 8 leaves room for two escapes, each three characters longer than the character it
    // replaces; more escapes just grow the string.
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (isControl(c))
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

std::optional<OutputFormat> parseOutputFormat(const QString& name)
{
    if (name == QLatin1String("text"))
        return OutputFormat::Text;
    if (name == QLatin1String("tsv"))
        return OutputFormat::Tsv;
    if (name == QLatin1String("json"))
        return OutputFormat::Json;
    return std::nullopt;
}

QByteArray formatRows(const std::vector<ResultRow>& rows, OutputFormat format, bool withCaption,
                      const QString& summary)
{
    // TSV and JSON return from inside the switch and never use summary; Text breaks out to the
    // shared code after the switch.
    switch (format) {
    case OutputFormat::Tsv: {
        QString out;
        for (const ResultRow& row : rows) {
            const TDetectionRecord& r = row.record;
            QStringList fields{tsvField(r.threatName), tsvField(r.typeText),
                               tsvField(r.objectText), tsvField(r.extraText),
                               tsvField(r.idCode),     QString::number(r.riskLevel)};
            if (withCaption)
                fields.append(tsvField(row.caption));
            out += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        return out.toUtf8();
    }
    case OutputFormat::Json: {
        QJsonArray array;
        for (const ResultRow& row : rows) {
            const TDetectionRecord& r = row.record;
            QJsonObject object{{QStringLiteral("threatName"), r.threatName},
                               {QStringLiteral("type"), r.typeText},
                               {QStringLiteral("object"), r.objectText},
                               {QStringLiteral("extra"), r.extraText},
                               {QStringLiteral("id"), r.idCode},
                               {QStringLiteral("riskLevel"), r.riskLevel}};
            if (withCaption)
                object.insert(QStringLiteral("caption"), row.caption);
            array.append(object);
        }
        return QJsonDocument(array).toJson(QJsonDocument::Indented);
    }
    case OutputFormat::Text:
        break;
    }
    QString out;
    for (const ResultRow& row : rows) {
        const TDetectionRecord& r = row.record;
        // %1 and %2 are left-aligned in at least 6 and 15 characters and are never cut. For
        // example, id "A12" becomes "A12" plus three blanks, followed by the two separating blanks
        // before the type.
        out += QStringLiteral("%1  %2  %3  [%4]")
                   .arg(r.idCode, -6)
                   .arg(r.typeText, -15)
                   .arg(escapeControls(r.objectText),
                        escapeControls(withCaption ? row.caption : r.threatName));
        if (!r.extraText.isEmpty())
            out += QStringLiteral("  (%1)").arg(escapeControls(r.extraText));
        out += QLatin1Char('\n');
    }
    if (!summary.isEmpty())
        out += summary + QLatin1Char('\n');
    return out.toUtf8();
}

} // namespace veridon::cli
