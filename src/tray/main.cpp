// ORVELtray: the tray program beside the window, with real-time protection.
#include "app/TDataState.h"
#include "app/TrayLink.h"
#include "platform/Environment.h"
#include "platform/OwnPaths.h"
#include "platform/SingleInstance.h"
#include "platform/StopSignals.h"
#include "tray/TTrayForm.h"

#include <QApplication>
#include <cstdio>

using namespace veridon;

namespace {

struct Options
{
    QString prefix;
    QString programDir;
    QString dataDir;
    // Starts as TDataState's default object name; --state-object overrides it.
    QString stateObject = TDataState::defaultObjectName();
};

constexpr const char* kUsage =
    "usage: ORVELtray [RunByMainForm] [--prefix DIR] [--program-dir DIR] [--data-dir DIR]\n"
    "                 [--state-object NAME]\n";

// Fills options from the words after the program name and returns false on an unknown word or an
// option with no value after it. A later repeat of an option overwrites the earlier value.
bool parse(const QStringList& arguments, Options& options)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (word == TrayNames::kRunByMainForm)
            continue; // started by the window: nothing differs
        QString* target = word == QLatin1String("--prefix")         ? &options.prefix
                          : word == QLatin1String("--program-dir")  ? &options.programDir
                          : word == QLatin1String("--data-dir")     ? &options.dataDir
                          : word == QLatin1String("--state-object") ? &options.stateObject
                                                                    : nullptr;
        // For example a last word of --data-dir with nothing after it fails here, as does any word
        // that is not a known option.
        if (!target || i + 1 == arguments.size())
            return false;
        *target = arguments[++i];
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 to skip the program's own path.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    Options options;
    if (!parse(arguments, options)) {
        std::fputs(kUsage, stderr);
        // Exit code 2 marks a usage error, apart from 1 for a failed instance claim.
        return 2;
    }

    // The window finds the tray program by this name.
    const std::unique_ptr<SingleInstance> instance = createSingleInstance(TrayNames::kProgram);
    switch (instance->claim()) {
    case SingleInstance::Claim::Second:
        // Another tray program already holds the name, so this one leaves quietly with success.
        return 0;
    case SingleInstance::Claim::Failed:
        std::fprintf(stderr, "ORVELtray: %s\n", qPrintable(instance->errorText()));
        return 1;
    case SingleInstance::Claim::First:
        break;
    }

    // Built only after the claim, so a second copy exits without creating the application.
    QApplication application(argc, argv);
    QApplication::setApplicationName(TrayNames::kProgram);
    // The tray has no window whose closing should end it; it quits on stop signals or on the
    // form's exitRequested.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnStopSignals(application);

    const OwnPaths paths = OwnPaths::resolve(options.programDir, options.dataDir);
    // Without a prefix only the download folder is left to protect.
    QString noPrefix;
    const std::unique_ptr<Environment> environment =
        Environment::openOrEmpty(Environment::defaultPrefix(options.prefix), &noPrefix);
    // An unusable prefix is reported but not fatal; the program carries on with the environment
    // openOrEmpty returned.
    if (!noPrefix.isEmpty())
        std::fprintf(stderr, "ORVELtray: %s\n", qPrintable(noPrefix));
    tray::TTrayForm form(*environment, paths, options.stateObject);
    // exitRequested ends the event loop, whose return value becomes the exit code.
    QObject::connect(&form, &tray::TTrayForm::exitRequested, &application, &QApplication::quit);
    return application.exec();
}
