/*
 * Loads gapScan.so from the program folder, if it is a regular file, and returns what its
 * GetHolesCount export reports. There is no result when the file is absent or fails to load.
 */
#include "platform/SecurityHoles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <dlfcn.h>

namespace veridon {

QString securityHolesLibrary(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("gapScan.so"));
}

std::optional<int> countSecurityHoles(const QString& programDir)
{
    const QString library = securityHolesLibrary(programDir);
    // dlopen would block on a FIFO and map whatever a device gives.
    if (!QFileInfo(library).isFile())
        return std::nullopt;
    void* handle = ::dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    using GetHolesCount = std::int32_t (*)();
    int holes = 0;
    // A library without that export yields a count of 0, not an empty result.
    if (auto* count = reinterpret_cast<GetHolesCount>(::dlsym(handle, "GetHolesCount")))
        holes = count();
    ::dlclose(handle);
    return holes;
}

} // namespace veridon
