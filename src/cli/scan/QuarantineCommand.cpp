/*
 * Handles the quarantine command's list, restore and delete actions on the QuarantineStore in the
 * state folder. Each action opens its own environment: list opens an empty one, while restore and
 * delete open the given or default prefix. Every EQuarantine is rethrown as a std::runtime_error
 * carrying its text. Any action or word count that does not match ends in the usage message.
 */
#include "cli/scan/QuarantineCommand.h"

#include "cli/common/PrintLine.h"
#include "platform/Environment.h"
#include "store/QuarantineStore.h"

#include <cstdio>
#include <stdexcept>

namespace veridon::cli {
namespace {

// The environment the quarantined files belong to: the prefix given or found;
// without one, the host file system alone (Z:).
std::unique_ptr<Environment> openEnvironment(const CommandLine& line)
{
    if (!line.prefix.isEmpty())
        return Environment::open(line.prefix);
    // Without --prefix, openOrEmpty is used on the default prefix, where an explicit prefix goes
    // through open.
    return Environment::openOrEmpty(Environment::defaultPrefix());
}

int list(const QuarantineStore& store)
{
    const std::vector<QuarantineEntry> entries = store.List();
    // Negative field widths pad on the right, giving left-aligned columns of 8, 19 and 24, with
    // the path last and unpadded.
    printLine(stdout, QStringLiteral("%1  %2  %3  %4")
                          .arg(QStringLiteral("ID"), -8)
                          .arg(QStringLiteral("DATE"), -19)
                          .arg(QStringLiteral("THREAT"), -24)
                          .arg(QStringLiteral("PATH")));
    for (const QuarantineEntry& e : entries)
        printLine(stdout, QStringLiteral("%1  %2  %3  %4")
                              .arg(e.id, -8)
                              .arg(e.dealTime, -19)
                              .arg(e.virusName, -24)
                              .arg(e.path));
    return kExitClean;
}

} // namespace

int runQuarantine(CommandContext& context)
{
    // An existing file at the restore path is replaced only when asked.
    const bool force = context.line.takeFlag(QStringLiteral("--force"));
    QStringList& words = context.line.words;
    const QString usage = QStringLiteral(
        "usage: veridon-scan quarantine list | restore [--force] ID PATH | delete ID");
    if (words.isEmpty())
        throw std::runtime_error(usage.toStdString());
    const QString action = words.takeFirst();
    const QString folder = QuarantineStore::folderOf(context.paths.stateFolder());

    try {
        // list opens an empty environment, so it runs without any prefix.
        if (action == u"list" && words.isEmpty()) {
            std::unique_ptr<Environment> environment = Environment::openEmpty();
            return list(QuarantineStore(folder, *environment));
        }
        if (action == u"restore" && words.size() == 2) {
            std::unique_ptr<Environment> environment = openEnvironment(context.line);
            QString target = words[1];
            // A host path: the environment's name for it.
            if (target.startsWith(u'/'))
                target = windowsPathOfHostFile(environment->files(), target);
            if (target.isEmpty())
                throw std::runtime_error(
                    ("no drive of the environment holds " + words[1]).toStdString());
            try {
                QuarantineStore(folder, *environment).Restore(words[0], target, force);
            } catch (const EQuarantine& e) {
                QString text = e.text();
                // The hint is added only when --force was not given and the target exists in the
                // environment.
                if (!force && environment->files().stat(target))
                    text += QStringLiteral("; --force replaces it");
                throw std::runtime_error(text.toStdString());
            }
            printLine(stdout, QStringLiteral("restored %1 to %2").arg(words[0], target));
            return kExitClean;
        }
        if (action == u"delete" && words.size() == 1) {
            std::unique_ptr<Environment> environment = openEnvironment(context.line);
            // Delete's notices go to standard error, and the confirmation goes to standard output.
            for (const QString& notice : QuarantineStore(folder, *environment).Delete(words[0]))
                printLine(stderr, notice);
            printLine(stdout, QStringLiteral("deleted %1").arg(words[0]));
            return kExitClean;
        }
    } catch (const EQuarantine& e) {
        throw std::runtime_error(e.text().toStdString());
    }
    // This is reached for an unknown action or a wrong word count, for example "restore ID"
    // without a path.
    throw std::runtime_error(usage.toStdString());
}

} // namespace veridon::cli
