/*
 * Presents the registry of a Wine prefix from three hive files held in memory: system.reg for the
 * machine and classes roots, user.reg for the current user and userdef.reg for the default user.
 * locate turns a root and a backslash-separated key into a hive and a component path. Every public
 * call takes m_mutex first. Writes go through locateForWrite, change the in-memory file, then
 * write the whole hive file back; if that write fails, the hive is reloaded from disk, dropping
 * the change.
 */
#include "platform/posix/WineRegistry.h"

#include "platform/HostFiles.h"
#include "platform/posix/WineServerProbe.h"

#include <time.h>

namespace veridon {
namespace {

// Real registry files stay below a few tens of MiB.
constexpr qint64 kMaxRegistryFileSize = qint64(1) << 30;
constexpr const char* kDefaultUserSid = "S-1-5-21-0-0-0-1000";

QStringList splitKey(const QString& key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Current time in 100-ns ticks since 1601, Windows file time; the added constant is the offset
// WineRegistryFile names kTicksFrom1601To1970. One second after the 1970 epoch gives 10000000 plus
// that offset.
quint64 fileTimeNow()
{
    struct timespec now
    {
    };
    clock_gettime(CLOCK_REALTIME, &now);
    return quint64(now.tv_sec) * 10000000ULL + quint64(now.tv_nsec) / 100ULL +
           116444736000000000ULL;
}

// Opening text for a hive that has no file yet. Backslashes are doubled as in Wine's header, so
// "User\.Default" is written as "User\\.Default", and WineRegistryFile::parse collapses them again
// when it reads the relative path.
QByteArray freshFileText(const QString& relativeTo)
{
    QByteArray escaped = relativeTo.toUtf8();
    escaped.replace("\\", "\\\\");
    return "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\" + escaped +
           "\n\n#arch=win64\n";
}

} // namespace

// relativeTo is set before load, so a missing file gets the matching fresh text.
WineRegistry::WineRegistry(QString prefixDir) : m_prefixDir(std::move(prefixDir))
{
    m_system.fileName = QStringLiteral("system.reg");
    m_system.relativeTo = QStringLiteral("Machine");
    m_user.fileName = QStringLiteral("user.reg");
    m_user.relativeTo = QStringLiteral("User\\") + QLatin1String(kDefaultUserSid);
    m_userDefault.fileName = QStringLiteral("userdef.reg");
    m_userDefault.relativeTo = QStringLiteral("User\\.Default");
    // With no prefix nothing is read: the hives keep empty files, and locateForWrite refuses every
    // write.
    if (m_prefixDir.isEmpty())
        return;
    load(m_system);
    load(m_user);
    load(m_userDefault);
}

void WineRegistry::load(Hive& hive)
{
    try {
        hive.file = WineRegistryFile::parse(
            readHostFile(m_prefixDir + QLatin1Char('/') + hive.fileName, kMaxRegistryFileSize));
    } catch (const HostFileError& e) {
        // A missing file is no error: the hive starts from fresh text, and the file appears on the
        // first save. Every other read failure, a file too large included, becomes a
        // RegistryError.
        if (e.cause() != HostFileError::Cause::Missing)
            throw RegistryError(e.what());
        hive.file = WineRegistryFile::parse(freshFileText(hive.relativeTo));
    }
}

void WineRegistry::save(Hive& hive)
{
    try {
        replaceHostFile(m_prefixDir + QLatin1Char('/') + hive.fileName, hive.file.serialize());
    } catch (const HostFileError& e) {
        // If this reload also fails, its RegistryError reaches the caller instead.
        load(hive); // the old file is still in place: forget the change
        throw RegistryError(e.what());
    }
}

QString WineRegistry::userSid() const
{
    // The SID is the last component of user.reg's relative path: "User\X" gives "X". The default
    // SID is used when that path does not start with "User\" (in any case).
    const QString relative = m_user.file.relativeTo();
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('\\'));
    if (relative.startsWith(QLatin1String("User\\"), Qt::CaseInsensitive) && slash > 0)
        return relative.mid(slash + 1);
    return QLatin1String(kDefaultUserSid);
}

WineRegistry::Target WineRegistry::locate(RegRoot root, const QString& key) const
{
    Target target;
    QStringList path = splitKey(key);
    switch (root) {
    case RegRoot::ClassesRoot:
        target.hive = &m_system;
        // HKCR maps into the system hive below Software\Classes: key "txtfile" becomes the path
        // Software, Classes, txtfile. The two prepends come in reverse order.
        path.prepend(QStringLiteral("Classes"));
        path.prepend(QStringLiteral("Software"));
        break;
    case RegRoot::LocalMachine:
        target.hive = &m_system;
        break;
    case RegRoot::CurrentUser:
        target.hive = &m_user;
        break;
    case RegRoot::Users:
        // HKU with no key is a pseudo root with no hive; keyExists and subkeys answer for it
        // directly.
        if (path.isEmpty()) {
            target.isUsersRoot = true;
            return target;
        }
        // Under HKU only .Default and the prefix's own SID exist; any other first component leaves
        // hive null, which readers treat as missing and writers refuse.
        if (path.first().compare(QLatin1String(".Default"), Qt::CaseInsensitive) == 0)
            target.hive = &m_userDefault;
        else if (path.first().compare(userSid(), Qt::CaseInsensitive) == 0)
            target.hive = &m_user;
        else
            return target;
        // The SID or .Default component picks the hive; it is not a key inside it.
        path.removeFirst();
        break;
    }
    target.path = path;
    return target;
}

WineRegistry::Target WineRegistry::locateForWrite(RegRoot root, const QString& key)
{
    // Refusals come in this order: no prefix, no such root, running wineserver.
    if (m_prefixDir.isEmpty())
        throw RegistryError("The registry cannot be changed: no Wine prefix is open.");
    const Target target = locate(root, key);
    if (!target.hive)
        throw RegistryError("The registry key " +
                            (rootLongName(root) + QLatin1Char('\\') + key).toStdString() +
                            " cannot be changed: this registry has no such root key.");
    if (isWineServerRunning(m_prefixDir))
        throw RegistryError(
            "Wine is running in this prefix: its wineserver ignores changes made to the "
            "registry files and overwrites them at its next save. Close all Wine programs of "
            "the prefix (or run \"wineserver -k\") and try again.");
    return target;
}

bool WineRegistry::keyExists(RegRoot root, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const Target target = locate(root, key);
    // HKU itself always exists, even without a prefix.
    if (target.isUsersRoot)
        return true;
    return target.hive && target.hive->file.keyExists(target.path);
}

QStringList WineRegistry::subkeys(RegRoot root, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const Target target = locate(root, key);
    if (target.isUsersRoot)
        return m_prefixDir.isEmpty() ? QStringList()
                                     : QStringList{QStringLiteral(".DEFAULT"), userSid()};
    return target.hive ? target.hive->file.subkeys(target.path) : QStringList();
}

QList<RegValue> WineRegistry::values(RegRoot root, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const Target target = locate(root, key);
    return target.hive ? target.hive->file.values(target.path) : QList<RegValue>();
}

std::optional<RegValue> WineRegistry::value(RegRoot root, const QString& key,
                                            const QString& name) const
{
    std::lock_guard lock(m_mutex);
    const Target target = locate(root, key);
    return target.hive ? target.hive->file.value(target.path, name) : std::nullopt;
}

void WineRegistry::createKey(RegRoot root, const QString& key)
{
    std::lock_guard lock(m_mutex);
    const Target target = locateForWrite(root, key);
    // An existing key is left as it is, and the file is not rewritten.
    if (target.hive->file.keyExists(target.path))
        return;
    target.hive->file.createKey(target.path, fileTimeNow());
    save(*target.hive);
}

void WineRegistry::setValue(RegRoot root, const QString& key, const RegValue& value)
{
    // The mutex is held through save, so a second writer waits until this hive is on disk.
    std::lock_guard lock(m_mutex);
    const Target target = locateForWrite(root, key);
    target.hive->file.setValue(target.path, value, fileTimeNow());
    save(*target.hive);
}

bool WineRegistry::deleteValue(RegRoot root, const QString& key, const QString& name)
{
    std::lock_guard lock(m_mutex);
    const Target target = locateForWrite(root, key);
    // When nothing was removed, nothing is saved.
    if (!target.hive->file.deleteValue(target.path, name, fileTimeNow()))
        return false;
    save(*target.hive);
    return true;
}

bool WineRegistry::deleteKeyTree(RegRoot root, const QString& key)
{
    std::lock_guard lock(m_mutex);
    const Target target = locateForWrite(root, key);
    // Both checks are needed: HKCR with an empty key maps to the non-empty path Software\Classes,
    // while HKU\.Default maps to an empty path in its hive.
    if (splitKey(key).isEmpty() || target.path.isEmpty())
        throw RegistryError("A root key cannot be deleted.");
    if (!target.hive->file.deleteKeyTree(target.path, fileTimeNow()))
        return false;
    save(*target.hive);
    return true;
}

} // namespace veridon
