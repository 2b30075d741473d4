#include "ui/CompanionPrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace veridon::ui {

CompanionPrograms::CompanionPrograms(QString programDir, QString prefixDir)
    : m_programDir(std::move(programDir)), m_prefixDir(std::move(prefixDir))
{
}

bool CompanionPrograms::start(const QString& exeName, const QStringList& arguments) const
{
    const QDir folder(m_programDir);
    QString nativeName = exeName;
    if (nativeName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        nativeName.chop(4);
    const QFileInfo native(folder.filePath(nativeName));
    QProcess process;
    process.setWorkingDirectory(m_programDir);
    if (native.isFile() && native.isExecutable()) {
        process.setProgram(native.absoluteFilePath());
        process.setArguments(arguments);
    } else {
        const QFileInfo windows(folder.filePath(exeName));
        if (!windows.isFile())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!m_prefixDir.isEmpty())
            environment.insert(QStringLiteral("WINEPREFIX"), m_prefixDir);
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral("wine"));
        process.setArguments(QStringList{windows.absoluteFilePath()} + arguments);
    }
    return process.startDetached();
}

} // namespace veridon::ui
