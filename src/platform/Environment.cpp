/*
 * Assembles the Environment from its services and chooses or opens the Wine prefix it stands for,
 * falling back to the host alone when opening fails.
 */
#include "platform/Environment.h"

#include <QDir>
#include <cstdlib>
#include <exception>

namespace veridon {

// Members are initialised in declaration order, so m_files, m_shellFolders and m_processes already
// exist when createUrlCache dereferences them.
Environment::Environment(QString prefixDir, std::unique_ptr<FileSystem> files,
                         std::unique_ptr<Registry> registry,
                         std::unique_ptr<ShellFolders> shellFolders)
    : m_prefixDir(std::move(prefixDir)), m_files(std::move(files)), m_registry(std::move(registry)),
      m_shellFolders(std::move(shellFolders)), m_processes(createProcessTable()),
      m_system(createSystemFigures()),
      m_urlCache(createUrlCache(*m_files, *m_shellFolders, *m_processes))
{
}

void Environment::setProcesses(std::unique_ptr<ProcessTable> processes)
{
    m_processes = std::move(processes);
    // The assignment above destroys the old process table, and the URL cache was built over it, so
    // the cache is rebuilt.
    m_urlCache = createUrlCache(*m_files, *m_shellFolders, *m_processes);
}

Environment::~Environment() = default;

QString Environment::defaultPrefix(const QString& option)
{
    if (!option.isEmpty())
        return option;
    // An empty WINEPREFIX counts as unset.
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return QString::fromLocal8Bit(prefix);
    return QDir::homePath() + QStringLiteral("/.wine");
}

std::unique_ptr<Environment> Environment::openOrEmpty(const QString& prefixDir, QString* failure)
{
    try {
        return open(prefixDir);
    } catch (const std::exception& error) {
        if (failure)
            *failure = QString::fromLocal8Bit(error.what());
        return openEmpty();
    }
}

} // namespace veridon
