#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace veridon::cli {

// A mistake in how a command was called (not in what it works on).
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The words of a command line, from which options are taken one by one; what
// is left are the command's own words, in order. Words after "--" are never
// options (a file named "--prefix" is a file).
struct ArgumentWords
{
    QStringList words;

    // The words after the program name.
    static ArgumentWords of(int argc, char** argv);

    // Takes a value option out of `words`: "--name VALUE" or "--name=VALUE", under
    // any of its names. Returns nothing when absent; throws UsageError when the
    // value is missing.
    std::optional<QString> takeValue(const QStringList& names);
    std::optional<QString> takeValue(const QString& name) { return takeValue(QStringList{name}); }
    bool takeFlag(const QString& name);
    // Throws UsageError for a remaining word that looks like an option.
    void expectNoOptions() const;

private:
    // The index of the first "--", or the number of words.
    qsizetype optionsEnd() const;
};

} // namespace veridon::cli
