/*
 * Starts helper programs from the program folder, preferring a native build over the Windows one.
 * launchOf turns an .exe name into either the native file without the suffix, or the wine program
 * with the .exe file as first argument plus the prefix to set; start runs that launch detached
 * from the program folder.
 */
#include "ui/CompanionPrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace veridon::ui {
namespace {

const QString kExeSuffix = QStringLiteral(".exe");

} // namespace

CompanionPrograms::CompanionPrograms(QString programDir, QString prefixDir, QString wine)
    : m_programDir(std::move(programDir)), m_prefixDir(std::move(prefixDir)),
      m_wine(std::move(wine))
{
}

// The regular file of that name in the program folder: the exact name first,
// then any letter case.
std::optional<QString> CompanionPrograms::find(const QString& name, bool executable) const
{
    // Rejects names with a slash so the lookup stays in the program folder; an empty name finds
    // nothing.
    if (name.isEmpty() || name.contains(u'/'))
        return std::nullopt;
    const auto usable = [executable](const QFileInfo& file) {
        return file.isFile() && (!executable || file.isExecutable());
    };
    const QDir folder(m_programDir);
    const QFileInfo exact(folder.filePath(name));
    if (usable(exact))
        return exact.absoluteFilePath();
    // Hidden files are included; the first case-insensitive match in listing order wins.
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden))
        if (file.fileName().compare(name, Qt::CaseInsensitive) == 0 && usable(file))
            return file.absoluteFilePath();
    return std::nullopt;
}

std::optional<CompanionPrograms::Launch>
CompanionPrograms::launchOf(const QString& exeName, const QStringList& arguments) const
{
    // For example scan.exe first looks for an executable file named scan.
    if (exeName.endsWith(kExeSuffix, Qt::CaseInsensitive)) {
        if (const auto native = find(exeName.chopped(kExeSuffix.size()), true))
            return Launch{*native, arguments, {}};
    }
    // Without a prefix folder there is no Windows fallback.
    if (m_prefixDir.isEmpty())
        return std::nullopt;
    const auto windows = find(exeName, false);
    if (!windows)
        return std::nullopt;
    // The .exe file need not be executable here, since wine runs it.
    return Launch{m_wine, QStringList{*windows} + arguments, m_prefixDir};
}

bool CompanionPrograms::start(const QString& exeName, const QStringList& arguments) const
{
    const std::optional<Launch> launch = launchOf(exeName, arguments);
    if (!launch)
        return false;
    QProcess process;
    process.setProgram(launch->program);
    process.setArguments(launch->arguments);
    process.setWorkingDirectory(m_programDir);
    if (!launch->winePrefix.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), launch->winePrefix);
        process.setProcessEnvironment(environment);
    }
    // Returns whether the detached start succeeded; the process is not waited on.
    return process.startDetached();
}

} // namespace veridon::ui
