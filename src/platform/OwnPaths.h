#pragma once

#include <QString>
#include <QStringList>

namespace veridon {

// Host folders of the scanner's own files, resolved once at start.
//
// - programDir: executables, definitions and languages. Option, then
//   VERIDON_PROGRAM_DIR, then the executable's folder.
// - dataDir: the ini files. Option, then VERIDON_DATA_DIR, then
//   $XDG_CONFIG_HOME/Teliq/Teliq Veridon.
// - stateDir: what the scanner writes while it works (the quarantine, the scan
//   cache, the scan logs) and definition updates of the user's own. The program
//   folder itself while it is a writable build folder; for an installed program
//   folder (one that carries kInstalledMarker, whoever runs it, root included)
//   or one its user cannot write, $XDG_DATA_HOME/Teliq/Teliq Veridon.
//
// Code that names one of these files asks this object; nothing else decides
// where they are.
struct OwnPaths
{
    QString programDir; // no trailing separator
    QString dataDir;    // no trailing separator
    QString stateDir;   // no trailing separator; empty: the program folder

    // The file that `cmake --install` puts into an installed program folder.
    static const QString kInstalledMarker;

    static OwnPaths resolve(const QString& programDirOption = {},
                            const QString& dataDirOption = {});

    QString inProgramDir(const QString& relative) const;
    QString inDataDir(const QString& relative) const;
    QString stateFolder() const;
    QString inStateDir(const QString& relative) const;

    // The copies of a definition archive ("Core.def", "Addition.def") in the
    // order to try them: a copy in the state folder of an installed program
    // (put there by the user's updater) comes first unless the installed one is
    // newer (a later package); a reader takes the first that opens and falls
    // back to the next. Only the program folder's copy for a build folder.
    QStringList definitionFiles(const QString& archive) const;
};

// The folder of the running executable.
QString executableDir();

} // namespace veridon
