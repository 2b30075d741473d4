#pragma once

#include <QString>

class QUrl;

namespace veridon {
class Environment;
}

namespace veridon::ui {

// What the window asks of the desktop.

// The desktop's file manager showing the item selected
// (org.freedesktop.FileManager1.ShowItems on the session bus); without one,
// the item's folder opened by the default application.
void showItemInFileManager(const QString& hostPath);

// Wine's registry editor of the prefix, opened at `key` (a registry object
// text: long root name, backslash, key path). The editor opens where it was
// last closed, which it keeps in the user's key Software\Microsoft\Windows
// \CurrentVersion\Applets\Regedit, value "LastKey" (the key's full text, as
// "HKEY_LOCAL_MACHINE\Software\..."; letter case does not matter, and of a key
// that no longer exists its deepest existing parent is shown). That value is
// set through Wine's own "reg" first, so a running wineserver keeps it.
void openRegistryEditorAt(const QString& prefixDir, const QString& key);

// The key of a registry object text: a value's text without its " Value=" part.
QString registryKeyOf(const QString& objectText);

// Go to Entry of a detection or an ignore entry, by its type text: a file or
// folder shown in the file manager, a registry key or data in the registry
// editor at its key, a cookie's local file (the first URL-cache entry whose
// source is the object, or whose file is) in the file manager. Anything else
// (a memory process), and a cookie no longer in the cache, shows nothing.
void goToEntry(Environment& environment, const QString& typeText, const QString& objectText);

// Files, folders and web pages: the desktop's default application.
void openWithDesktop(const QUrl& url);

} // namespace veridon::ui
