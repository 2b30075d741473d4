/*
 * Writes fake /proc entries and Wine prefix folders into a test's temporary folder, so code that
 * reads processes and prefixes runs against known files. mapsLine builds one maps line from a real
 * file's device and inode. writeProcTree lays out one folder per FakeProcess under proc and
 * returns the proc root. writePrefixSkeleton creates drive_c and dosdevices with the two drive
 * links.
 */
#include "support/ProcFixture.h"

#include <QFile>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace veridon::test {

QString mapsLine(quint64 start, quint64 end, const QString& path, quint64 offset)
{
    // The device and inode of the file itself, as the kernel writes them.
    struct stat file
    {
    };
    // When the path cannot be stat'ed the struct is zeroed, so the line shows device 00:00 and
    // inode 0.
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        file = {};
    // Addresses are unpadded hex and the offset is eight hex digits: start 0x1000, end 0x2000 and
    // offset 0 give "1000-2000 r--p 00000000 ...".
    return QStringLiteral("%1-%2 r--p %3 %4:%5 %6                       %7")
        .arg(start, 0, 16)
        .arg(end, 0, 16)
        .arg(offset, 8, 16, QLatin1Char('0'))
        .arg(major(file.st_dev), 2, 16, QLatin1Char('0'))
        .arg(minor(file.st_dev), 2, 16, QLatin1Char('0'))
        .arg(quint64(file.st_ino))
        .arg(path);
}

QString writeProcTree(const TempDir& dir, const std::vector<FakeProcess>& processes)
{
    const QString root = dir.mkdir(QStringLiteral("proc"));
    for (const FakeProcess& process : processes) {
        const QString base = QStringLiteral("proc/%1/").arg(process.pid);
        dir.mkdir(base);
        if (process.withStat) {
            // The stat name is the last path component cut to 15 characters, as the kernel cuts
            // command names; "x" is used when there is no exe.
            const QString name = process.exe.isEmpty()
                                     ? QStringLiteral("x")
                                     : process.exe.section(QLatin1Char('/'), -1).left(15);
            dir.write(base + QStringLiteral("stat"),
                      QStringLiteral("%1 (%2) %3 1 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 1 0 0")
                          .arg(process.pid)
                          .arg(name)
                          .arg(QLatin1Char(process.state))
                          .toUtf8());
        }
        if (!process.exe.isEmpty())
            QFile::link(process.exe, dir.file(base + QStringLiteral("exe")));
        // Each argument here, and each variable below, ends with a NUL, the last one included, as
        // the kernel lays these files out.
        QByteArray cmdline;
        for (const QString& argument : process.argv)
            cmdline += argument.toUtf8() + '\0';
        dir.write(base + QStringLiteral("cmdline"), cmdline);
        QByteArray environ;
        for (const QString& variable : process.environ)
            environ += variable.toUtf8() + '\0';
        dir.write(base + QStringLiteral("environ"), environ);
        // A newline follows every line, so an empty maps list still writes a single newline.
        dir.write(base + QStringLiteral("maps"),
                  process.maps.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return root;
}

QString writePrefixSkeleton(const TempDir& dir, const QString& relative)
{
    const QString prefix = dir.mkdir(relative);
    dir.mkdir(relative + QStringLiteral("/drive_c/windows/system32"));
    dir.mkdir(relative + QStringLiteral("/dosdevices"));
    // The c: target is relative and resolves from dosdevices to the prefix's drive_c.
    QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("/dosdevices/c:"));
    QFile::link(QStringLiteral("/"), prefix + QStringLiteral("/dosdevices/z:"));
    return prefix;
}

} // namespace veridon::test
