/*
 * Takes the words after the program name as local 8-bit text. takeValue and takeFlag remove the
 * option words they match, looking only before the first "--". expectNoOptions, called once the
 * options are taken, rejects any leftover that looks like an option.
 */
#include "cli/common/ArgumentWords.h"

namespace veridon::cli {

ArgumentWords ArgumentWords::of(int argc, char** argv)
{
    ArgumentWords arguments;
    for (int i = 1; i < argc; ++i)
        arguments.words.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

qsizetype ArgumentWords::optionsEnd() const
{
    const qsizetype end = words.indexOf(QStringLiteral("--"));
    return end < 0 ? words.size() : end;
}

std::optional<QString> ArgumentWords::takeValue(const QStringList& names)
{
    // optionsEnd is worked out again on every pass because each removal moves the "--".
    for (qsizetype i = 0; i < optionsEnd(); ++i) {
        for (const QString& name : names) {
            const QString inlinePrefix = name + QLatin1Char('=');
            // Only the first match is taken. For example, {"--out", "a", "x"} with "--out" returns
            // "a" and leaves {"x"}.
            if (words[i].startsWith(inlinePrefix)) {
                const QString value = words[i].mid(inlinePrefix.size());
                words.removeAt(i);
                return value;
            }
            if (words[i] == name) {
                // A value may not be the "--" itself, so {"--out", "--"} throws.
                if (i + 1 >= optionsEnd())
                    throw UsageError("option " + name.toStdString() + " needs a value");
                const QString value = words[i + 1];
                words.remove(i, 2);
                return value;
            }
        }
    }
    return std::nullopt;
}

bool ArgumentWords::takeFlag(const QString& name)
{
    bool taken = false;
    // Every copy of the flag is removed, and i stays put after a removal.
    for (qsizetype i = 0; i < optionsEnd();) {
        if (words[i] == name) {
            words.removeAt(i);
            taken = true;
        } else {
            ++i;
        }
    }
    return taken;
}

void ArgumentWords::expectNoOptions() const
{
    // A lone "-" is left alone because it is one character long.
    for (const QString& word : words.first(optionsEnd()))
        if (word.startsWith(u"--") || (word.startsWith(u'-') && word.size() > 1))
            throw UsageError("unknown option " + word.toStdString());
}

} // namespace veridon::cli
