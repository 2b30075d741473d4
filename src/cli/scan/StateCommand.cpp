/*
 * Implements the state subcommand over TDataState, the named block of typed values shared with the
 * tray program. runState takes --object, checks the action and its word count, and parses the
 * type. It then dumps every entry, reads or writes one value, or, for watch, runs its own event
 * loop that prints values until a stop signal ends it. A get whose value is absent exits with 1.
 */
#include "cli/scan/StateCommand.h"

#include "app/QueuedDispatcher.h"
#include "app/TDataState.h"
#include "cli/common/PrintLine.h"
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <stdexcept>

namespace veridon::cli {
namespace {

constexpr int kExitMissing = 1;

const char kUsage[] = "usage: veridon-scan state [--object NAME] dump | get TYPE NAME | "
                      "set TYPE NAME VALUE | watch TYPE NAME  (TYPE: string, integer, boolean)";

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

StateType typeOf(const QString& word)
{
    const auto type = stateTypeFromName(word.toLatin1());
    if (!type)
        fail(QStringLiteral("unknown type %1 (string, integer or boolean)").arg(word));
    return *type;
}

StateValue parseValue(StateType type, const QString& text)
{
    switch (type) {
    case StateType::String:
        return text;
    case StateType::Integer: {
        bool ok = false;
        // toInt refuses anything outside the qint32 range, so "2147483648" fails here.
        const qint32 number = text.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("not a 32-bit integer: %1").arg(text));
        return number;
    }
    case StateType::Boolean:
        // Only these four spellings are accepted, case included: "True" and "yes" fail.
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
        fail(QStringLiteral("not a boolean (true, false, 1, 0): %1").arg(text));
    }
    return {};
}

QString valueText(const StateValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* number = std::get_if<qint32>(&value))
        return QString::number(*number);
    // After the QString and qint32 cases, the value is read as bool.
    return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
}

// A name or text on one dump line: control characters as \xNN.
QString oneLine(const QString& text)
{
    QString shown;
    for (QChar c : text) {
        // Escapes C0 controls and DEL only, which is narrower than escapeControls. A tab or line
        // end in a name becomes \x09 or \x0a, so each entry stays one line of three tab-separated
        // columns.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

int dump(const TDataState& state)
{
    for (const TDataState::Entry& entry : state.entries())
        printLine(stdout, oneLine(entry.typeName) + u'\t' + oneLine(entry.valueName) + u'\t' +
                              (entry.value ? oneLine(valueText(*entry.value))
                                           : QStringLiteral("(unknown type)")));
    return kExitClean;
}

int get(const TDataState& state, StateType type, const QString& name)
{
    const std::optional<StateValue> value = state.read(type, name);
    // A missing value prints nothing and gives kExitMissing rather than an error.
    if (!value)
        return kExitMissing;
    printLine(stdout, valueText(*value));
    return kExitClean;
}

int set(TDataState& state, const QString& name, const StateValue& value)
{
    if (!state.write(name, value))
        fail(QStringLiteral("the shared block is full: %1 was not stored").arg(name));
    return kExitClean;
}

int watch(const QString& objectName, StateType type, const QString& name)
{
    // QCoreApplication keeps the argc and argv it is given for its whole lifetime, so they are
    // static rather than local to this call.
    static int argc = 1;
    static char program[] = "veridon-scan";
    static char* argv[] = {program, nullptr};
    QCoreApplication application(argc, argv);
    // Installed before exec, so SIGINT or SIGTERM ends the loop and the function returns
    // kExitClean.
    quitOnStopSignals(application);
    TDataState state(objectName, queuedDispatcher(&application));
    if (!state.isOpen())
        fail(state.failures().join(QStringLiteral("; ")));
    state.Watch(type, name, [](const StateValue& value) { printLine(stdout, valueText(value)); });
    // Blocks until a stop signal quits the loop.
    application.exec();
    return kExitClean;
}

} // namespace

int runState(CommandContext& context)
{
    QStringList& words = context.line.words;
    // --object is taken before the action is read; without it, the default object is used.
    const QString objectName = context.line.takeValue(QStringLiteral("--object"))
                                   .value_or(TDataState::defaultObjectName());
    if (words.isEmpty())
        fail(QLatin1String(kUsage));
    const QString action = words.takeFirst();
    const bool known = (action == u"dump" && words.isEmpty()) ||
                       ((action == u"get" || action == u"watch") && words.size() == 2) ||
                       (action == u"set" && words.size() == 3);
    if (!known)
        fail(QLatin1String(kUsage));
    // dump needs no type, so String only fills the variable. For the other actions, an unknown
    // type fails before any block is opened.
    const StateType type = action == u"dump" ? StateType::String : typeOf(words[0]);
    if (action == u"watch")
        return watch(objectName, type, words[1]);

    TDataState state(objectName);
    if (!state.isOpen())
        fail(state.failures().join(QStringLiteral("; ")));
    if (action == u"dump")
        return dump(state);
    if (action == u"get")
        return get(state, type, words[1]);
    return set(state, words[1], parseValue(type, words[2]));
}

} // namespace veridon::cli
