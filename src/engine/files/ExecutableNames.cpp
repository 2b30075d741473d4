/*
 * Holds one list of executable search masks and tests a file name's extension against that same
 * list.
 */
#include "engine/files/ExecutableNames.h"

namespace veridon {

const QStringList& executableMasks()
{
    static const QStringList masks = {
        QStringLiteral("*.exe"), QStringLiteral("*.dll"), QStringLiteral("*.ocx"),
        QStringLiteral("*.sys"), QStringLiteral("*.cpl"), QStringLiteral("*.bpl"),
        QStringLiteral("*.cmd"), QStringLiteral("*.vbs"), QStringLiteral("*.ser"),
        QStringLiteral("*.bin"), QStringLiteral("*.drv"), QStringLiteral("*.com"),
        QStringLiteral("*.bat"), QStringLiteral("*.vxd"),
    };
    return masks;
}

bool hasExecutableExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    // The extension runs from the last dot, dot included, and each mask loses its leading "*":
    // "setup.EXE" gives ".EXE", which matches ".exe", while "a.exe.txt" gives ".txt" and does not
    // match.
    const QStringView extension = QStringView(fileName).mid(dot);
    for (const QString& mask : executableMasks()) {
        if (extension.compare(QStringView(mask).mid(1), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace veridon
