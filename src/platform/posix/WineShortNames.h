#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace veridon {

// Linux allows file names that no Windows path can carry: a backslash (a separator
// to Windows) or bytes that are no text in the system's encoding. Wine gives every
// long name an 8.3 alias made from a hash of the name ("a\b.txt" is A\B~~ORK.TXT,
// "e*f.txt" is E_F~~IIL.TXT) and finds a file by that alias as well as by its long
// name; such files are reached through the alias. We do the same, except that the
// backslash and colon, which Wine leaves in the alias, become "_" there too, so the
// alias is always one usable path component.

// The 8.3 alias of a long name, computed as Wine computes it.
QString wineShortName(QStringView longName);

// The name a folder entry is listed under: its own name when a Windows path can
// carry it, else its alias.
QString windowsNameOf(const QByteArray& hostName);

// Whether a path component can be an alias (an 8.3 name with a "~"); only then is
// a folder searched by alias.
bool mayBeShortName(QStringView component);

// How a folder entry answers to a path component, as Wine looks names up: by its
// own name without regard to case, or by its alias. A lookup takes the first
// entry that answers by name, else the first that answers by alias.
enum class EntryMatch
{
    None,
    ByName,
    ByAlias,
};
EntryMatch matchEntry(const QByteArray& hostName, const QString& component);

} // namespace veridon
