#pragma once

#include <QString>
#include <QStringList>

namespace veridon::ui {

// Starts the companion programs that live beside the scanner in the program
// folder (the tray program, the updater, the trace wiper ...), shown normally
// and not waited for. A companion is a native executable of its name without
// ".exe"; where there is none, the ".exe" runs through Wine in the scanned
// prefix, as it would on Windows.
class CompanionPrograms
{
public:
    CompanionPrograms(QString programDir, QString prefixDir);

    // `exeName` as Windows knows it ("ORVELtray.exe"). False when neither
    // form is there or it cannot be started; callers do not report that.
    bool start(const QString& exeName, const QStringList& arguments = {}) const;

private:
    QString m_programDir;
    QString m_prefixDir;
};

} // namespace veridon::ui
