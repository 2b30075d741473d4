#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace veridon::ui {

// Starts the sibling programs of the program folder by their Windows names
// ("ORVELUpdater.exe", "E_Tracewipe.exe", a tool of the Tools page): a native
// executable of that name without ".exe" in the program folder is started
// directly; otherwise the ".exe" is started through Wine in the scanned prefix.
// Names are found without regard to letter case, as on Windows. Programs run
// detached, in the program folder.
class CompanionPrograms
{
public:
    // What would be run for a name.
    struct Launch
    {
        QString program;
        QStringList arguments;
        QString winePrefix; // empty for a native program
    };

    // `prefixDir` empty: there is no prefix, and only native programs start
    // (Wine would make a new prefix of its own). `wine` is the Wine loader.
    CompanionPrograms(QString programDir, QString prefixDir, QString wine = QStringLiteral("wine"));

    // Nothing when neither the native program nor the ".exe" is there.
    std::optional<Launch> launchOf(const QString& exeName, const QStringList& arguments) const;
    // Starts it. False when it is missing or could not be started; the window
    // reports neither.
    bool start(const QString& exeName, const QStringList& arguments = {}) const;

private:
    std::optional<QString> find(const QString& name, bool executable) const;

    QString m_programDir;
    QString m_prefixDir;
    QString m_wine;
};

} // namespace veridon::ui
