#include "cli/scan/WindowScanCommand.h"

#include "app/TDataState.h"
#include "app/TrayLink.h"
#include "cli/scan/EnvCommand.h"
#include "platform/Environment.h"
#include "platform/SingleInstance.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <stdexcept>

namespace veridon::cli {
namespace {

const QString kRequestValue = QStringLiteral("orvelext_filename");
// WM_MAINFORM_COMMAND 103: to the front, as for every context-menu request.
constexpr int kBringToFront = 103;
// A window that runs answers at once; a starting one needs its libraries, its
// settings and its definitions first.
constexpr int kRunningAnswerMs = 3000;
constexpr int kStartAnswerMs = 60000;
// A string value holds 511 characters and its terminating zero.
constexpr qsizetype kMaxPathChars = 511;

const char kUsage[] = "usage: veridon-scan window-scan [--object NAME] [--] PATH";

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// The Windows path the window scans for a host path: the drive that holds it
// in the prefix, else Z:. It must lead back to the very same item, or the
// window would scan something else.
QString windowsPathOf(const FileSystem& files, const QString& hostPath)
{
    const QFileInfo item(hostPath);
    if (!item.exists() && !item.isSymLink())
        fail(QStringLiteral("%1: no such file or folder").arg(hostPath));
    const QString absolute = item.absoluteFilePath();
    const QString windows = files.toWindowsPath(absolute);
    const QString back = files.toHostPath(windows);
    if (windows.isEmpty() || back.isEmpty() ||
        QFileInfo(back).canonicalFilePath() != item.canonicalFilePath())
        fail(QStringLiteral("%1: has no Windows path that leads back to it").arg(absolute));
    if (windows.size() > kMaxPathChars)
        fail(QStringLiteral("%1: longer than the %2 characters a scan request holds")
                 .arg(absolute)
                 .arg(kMaxPathChars));
    return windows;
}

// Starts the window of the program folder; it reads no path from its command
// line, so it starts with none.
void startWindow(const CommandContext& context)
{
    QProcess window;
    window.setProgram(context.paths.inProgramDir(QStringLiteral("veridon")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VERIDON_PROGRAM_DIR"), context.paths.programDir);
    environment.insert(QStringLiteral("VERIDON_DATA_DIR"), context.paths.dataDir);
    if (!context.line.prefix.isEmpty())
        environment.insert(QStringLiteral("WINEPREFIX"), context.line.prefix);
    window.setProcessEnvironment(environment);
    window.setStandardInputFile(QProcess::nullDevice());
    if (!window.startDetached())
        fail(QStringLiteral("%1: cannot start: %2").arg(window.program(), window.errorString()));
}

} // namespace

int runWindowScan(CommandContext& context)
{
    QStringList& words = context.line.words;
    const QString objectName = context.line.takeValue(QStringLiteral("--object"))
                                   .value_or(TDataState::defaultObjectName());
    if (!words.isEmpty() && words.first() == u"--")
        words.removeFirst();
    // A file manager may hand over a whole selection; the window scans one path.
    if (words.isEmpty())
        fail(QLatin1String(kUsage));

    const std::unique_ptr<Environment> environment = openInspectedEnvironment(context.line);
    const QString path = windowsPathOf(environment->files(), words.first());

    // The window watches the value from its creation on and listens for
    // commands only after it: one that answers takes the request.
    if (!sendToInstance(TrayNames::kMainWindow, kBringToFront, kRunningAnswerMs, false)) {
        startWindow(context);
        if (!sendToInstance(TrayNames::kMainWindow, kBringToFront, kStartAnswerMs, true))
            fail(QStringLiteral("the window did not start: %1 was not scanned").arg(path));
    }
    TDataState state(objectName);
    if (!state.isOpen())
        fail(state.failures().join(QStringLiteral("; ")));
    if (!state.write(kRequestValue, path))
        fail(QStringLiteral("the shared block is full: %1 was not handed over").arg(path));
    return kExitClean;
}

} // namespace veridon::cli
