#pragma once

#include "platform/OwnPaths.h"
#include "tools/TLanguage.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace veridon {

class Environment;

// The program's settings and statistics, kept in config.ini in the data folder
// and read and written by the rules of Windows profile files, so hand edits,
// comments and keys of other programs (the tray program reads the same file)
// survive. The fields carry the names of their keys. One instance lives as long
// as the program; front ends load it, change fields and save.
class TSetting
{
public:
    static constexpr const char* kFileName = "config.ini";
    // The last-scan time of a program that has never scanned (the status page
    // shows "-" for it), and the default last update.
    static constexpr const char* kNeverScanned = "08/05/2009 12:30:30";

    // Fills the paths and the localisation object and creates the data folder
    // with its parents; nothing is read yet.
    TSetting(const OwnPaths& paths, Environment& environment);

    // Computes the definition values and the quarantine count, then reads the
    // file in its fixed order, and selects the language. A missing key gives
    // its default (a missing or empty time the never-scanned mark); a number
    // that is no number gives its default too; a time that does not convert
    // ends the reading: it and every later field keep their values. A
    // config.ini that is not a regular file, or too large, is not read at all.
    void Load();
    // Writes every stored key (all but LastUpdate) into the file, keeping its
    // other lines, and replaces it atomically. False when it could not be
    // written (the window, like the profile functions, reports nothing). It
    // writes what this object holds: counts that another program saved since
    // this one last read the file are overwritten, so whoever did not just
    // load uses update().
    bool Save() const;
    // A change made against what the file holds now, safe against other
    // programs changing it at the same time: under a lock on the file the
    // stored keys are read again (this object's unsaved changes are lost),
    // `change` runs, and the result is saved.
    bool update(const std::function<void(TSetting&)>& change);

    // AutoScanMethod, ScanPriority outside 0 to 2 become 0; a ScanMaxFilesize
    // other than 10, 20, 50 or 100 becomes 10. The next Save writes them.
    void normalise();
    // The Language setting, or "English" when the language list lacks it but
    // has "English"; then loads that language.
    void selectLanguage();
    // Counts the objects of the quarantine index, creating the index when it is
    // missing; failures leave the count as it was.
    void countQuarantined();

    // The date-time text of config.ini and the quarantine index: "mm/dd/yyyy
    // hh:mm:ss" whatever the locale (local time).
    static QString formatDateTime(const QDateTime& time);
    // Its reading; also takes one-digit month, day and hour and a missing
    // seconds or time part. Nothing when the text is no such date-time.
    static std::optional<QDateTime> parseDateTime(const QString& text);
    static QDateTime neverScanned();

    const QString& configPath() const { return m_configPath; }
    const QString& programDir() const { return m_paths.programDir; }
    const OwnPaths& paths() const { return m_paths; }
    const TLanguage& language() const { return m_language; }
    TLanguage& language() { return m_language; }
    // The message look-up of the current language.
    QString text(const QString& key, const QString& defaultText) const
    {
        return m_language.GetText(key, defaultText);
    }

    // The stored fields; their defaults are those of a missing key.
    // [Setting]
    bool SignIsSafe{};
    bool ShowSafe{};
    bool SystemProtectOn{};
    bool FileProtectOn{};
    // [Statistics]
    QDateTime LastScan{};
    int LastInjectsFound{};
    int TotalScans{};
    int TotalInjectsFound{};
    int ObjectsQuarantined{};
    QDateTime LastUpdate{}; // read only: the updater writes it
    // [setting]
    bool MinimizeToTray{};
    bool AutoRun{};
    bool ContextORVEL{};
    bool ContextPowerDelete{};
    bool ShowBalloon{};
    QString ProtectLevel{};
    bool DOGEnable{};
    int Transparency{};
    QString Language{};
    // [Scan]
    int AutoScan{};
    int AutoScanMethod{};
    QString AutoPath{};
    bool ScanAllFiles{};
    bool QuarantineRemove{};
    int ScanPriority{};
    int ScanMaxFilesize{};
    // [Update]
    int UpdateMode{};
    bool EnableProxy{};
    QString Host{};
    QString Port{};
    QString UserName{};
    QString PW{};

    // Computed at load, not stored.
    QString DefinitionVersion = QStringLiteral("0");
    QString DefinitionDate = QStringLiteral("0");
    QString DefinitionCount = QStringLiteral("0");
    // Detections the last scan end dropped through the ignore list.
    int IgnoredCount = 0;

private:
    void readDefinitionValues();
    void readStored();
    bool saveUnlocked() const;

    QString m_configPath;
    OwnPaths m_paths;
    Environment& m_environment;
    TLanguage m_language;
};

} // namespace veridon
