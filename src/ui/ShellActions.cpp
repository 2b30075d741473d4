/*
 * Hands desktop requests to outside programs. goToEntry chooses by an entry's type text between
 * showing a file in the file manager, opening Wine's registry editor at a key, and looking a
 * cookie up in the URL cache. showItemInFileManager tries the FileManager1 D-Bus service and
 * otherwise opens the folder that holds the item. openRegistryEditorAt runs Wine's "reg" to record
 * the key, and starts regedit only when that step has finished.
 */
#include "ui/ShellActions.h"

#include "platform/Environment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

namespace veridon::ui {
namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// False with no session bus, no bus interface or no registered service. True means only that the
// message was queued, not that a window showed the item.
bool fileManagerShows(const QString& hostPath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kFileManagerService).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), kFileManagerService,
        QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(hostPath).toString()} << QString();
    // Not waited for: the file manager may take its time to come up.
    return bus.send(call);
}

// The caller's environment is copied; WINEPREFIX is overridden only for a non-empty prefix,
// otherwise whatever the environment already holds stays.
QProcessEnvironment wineEnvironment(const QString& prefixDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!prefixDir.isEmpty())
        environment.insert(QStringLiteral("WINEPREFIX"), prefixDir);
    return environment;
}

} // namespace

void showItemInFileManager(const QString& hostPath)
{
    if (fileManagerShows(hostPath))
        return;
    const QFileInfo item(hostPath);
    // The fallback opens the parent folder, not the item: "/a/b/c.txt" opens "/a/b".
    openWithDesktop(QUrl::fromLocalFile(item.absolutePath()));
}

QString registryKeyOf(const QString& objectText)
{
    // Example: "HKEY_CURRENT_USER\Software\X Value=Name" gives "HKEY_CURRENT_USER\Software\X"; a
    // text without " Value=" comes back whole. The first occurrence is where the text is cut.
    const qsizetype value = objectText.indexOf(QLatin1String(" Value="));
    return value < 0 ? objectText : objectText.left(value);
}

void openRegistryEditorAt(const QString& prefixDir, const QString& key)
{
    // Has no parent: it deletes itself through deleteLater once it finishes or fails to start.
    auto* remember = new QProcess;
    remember->setProcessEnvironment(wineEnvironment(prefixDir));
    remember->setProgram(QStringLiteral("wine"));
    // "/f" overwrites an existing LastKey value without a prompt.
    remember->setArguments({QStringLiteral("reg"), QStringLiteral("add"),
                            QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\"
                                           "CurrentVersion\\Applets\\Regedit"),
                            QStringLiteral("/v"), QStringLiteral("LastKey"), QStringLiteral("/d"),
                            key, QStringLiteral("/f")});
    // The editor starts whether or not the key could be remembered; a missing
    // Wine is not reported.
    const auto startEditor = [remember, prefixDir] {
        QProcess editor;
        editor.setProcessEnvironment(wineEnvironment(prefixDir));
        editor.setProgram(QStringLiteral("wine"));
        editor.setArguments({QStringLiteral("regedit")});
        // Detached, so the editor keeps running without this QProcess object.
        editor.startDetached();
        remember->deleteLater();
    };
    // With remember as the context object, both connections go away when it is deleted.
    QObject::connect(remember, &QProcess::finished, remember, startEditor);
    QObject::connect(remember, &QProcess::errorOccurred, remember,
                     [remember](QProcess::ProcessError error) {
                         // A process that fails to start never emits finished, so only that error
                         // deletes the process here.
                         if (error == QProcess::FailedToStart)
                             remember->deleteLater();
                     });
    remember->start();
}

void openWithDesktop(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void goToEntry(Environment& environment, const QString& typeText, const QString& objectText)
{
    // Type texts are matched exactly and case-sensitively; any other type does nothing.
    if (typeText == QLatin1String("File") || typeText == QLatin1String("Folder")) {
        showItemInFileManager(environment.files().toHostPath(objectText));
    } else if (typeText == QLatin1String("Registry Key") ||
               typeText == QLatin1String("Registry Data")) {
        openRegistryEditorAt(environment.prefixDir(), registryKeyOf(objectText));
    } else if (typeText == QLatin1String("Cookies")) {
        // The first matching entry wins: the source URL must match exactly, the local file
        // ignoring letter case.
        for (const UrlCacheEntry& entry : environment.urlCache().entries()) {
            if (entry.sourceUrl != objectText &&
                entry.localFile.compare(objectText, Qt::CaseInsensitive) != 0)
                continue;
            // A matching entry with an empty local file still ends the search, showing nothing.
            if (!entry.localFile.isEmpty())
                showItemInFileManager(environment.files().toHostPath(entry.localFile));
            return;
        }
    }
}

} // namespace veridon::ui
