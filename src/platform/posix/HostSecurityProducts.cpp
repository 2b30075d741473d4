/*
 * Answers WMI-style security product queries for a POSIX host by inspecting files and processes
 * under two configurable roots. instances accepts only the root\SecurityCenter2 namespace. For
 * AntiVirusProduct it reports ClamAV when its programs exist; for FirewallProduct it reports ufw
 * and firewalld. Installation is judged from program files under the usual bin folders, running
 * state from command names in each process's stat file, and freshness from database modification
 * times. Each result is a WmiInstance of text values built by product.
 */
#include "platform/posix/HostSecurityProducts.h"

#include "platform/HostFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace veridon {
namespace {

// These folders are relative to m_root, so a root of "/" gives the system folders and tests can
// supply their own tree.
const QStringList kProgramFolders{
    QStringLiteral("usr/bin"),        QStringLiteral("usr/sbin"), QStringLiteral("usr/local/bin"),
    QStringLiteral("usr/local/sbin"), QStringLiteral("bin"),      QStringLiteral("sbin"),
};

// Windows' productState: the product's type byte, 0x10 in the second byte
// while it is on, 0x10 in the lowest while its signatures are out of date.
constexpr int kStateBase = 0x040000;
// Worked example: enabled and up to date gives 0x040000 | 0x1000 = 0x041000 (266240); disabled and
// out of date gives 0x040010 (262160).
constexpr int kStateOn = 0x1000;
constexpr int kStateOutOfDate = 0x10;

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

WmiInstance product(const QString& name, bool enabled, bool onAccess, bool upToDate)
{
    return WmiInstance{
        {QStringLiteral("displayName"), name},
        {QStringLiteral("enabled"), boolText(enabled)},
        {QStringLiteral("onAccessScanningEnabled"), boolText(onAccess)},
        {QStringLiteral("productUptoDate"), boolText(upToDate)},
        {QStringLiteral("productState"),
         QString::number(kStateBase | (enabled ? kStateOn : 0) | (upToDate ? 0 : kStateOutOfDate))},
    };
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The command name in /proc/<pid>/stat: between the first "(" and the last ")".
QString commandName(const QByteArray& stat)
{
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    // Taking the last ")" keeps a name that itself contains ")" whole: "12 (a) b) S" gives "a) b".
    // Without a "(" before a ")" the name is empty.
    return open < 0 || close <= open ? QString()
                                     : QString::fromUtf8(stat.mid(open + 1, close - open - 1));
}

} // namespace

HostSecurityProducts::HostSecurityProducts(QString root, QString procRoot)
    : m_root(std::move(root)), m_procRoot(std::move(procRoot))
{
}

QString HostSecurityProducts::path(const QString& relative) const
{
    return QDir(m_root).filePath(relative);
}

bool HostSecurityProducts::installed(const QStringList& programs) const
{
    for (const QString& folder : kProgramFolders)
        for (const QString& program : programs)
            if (QFileInfo(path(folder + u'/' + program)).isFile())
                return true;
    return false;
}

QStringList HostSecurityProducts::runningNames() const
{
    QStringList names;
    // Only entries that parse as unsigned numbers are taken as processes, so entries such as
    // "self" fail the toUInt check and are skipped.
    const QStringList entries = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toUInt(&numeric);
        if (!numeric)
            continue;
        // A process that exits before its stat is read, or whose stat cannot be read, is skipped
        // instead of failing the scan.
        if (const auto stat =
                readHostFileIfAny(m_procRoot + u'/' + entry + QStringLiteral("/stat"), 4096))
            names.append(commandName(*stat));
    }
    return names;
}

bool HostSecurityProducts::clamavUpToDate() const
{
    QDateTime newest;
    const QFileInfoList databases =
        QDir(path(QStringLiteral("var/lib/clamav")))
            .entryInfoList(
                {QStringLiteral("*.cvd"), QStringLiteral("*.cld"), QStringLiteral("*.cud")},
                QDir::Files);
    // With no database file, `newest` stays invalid, which counts as out of date. A modification
    // time in the future gives a negative age and counts as fresh.
    for (const QFileInfo& database : databases)
        if (!newest.isValid() || database.lastModified() > newest)
            newest = database.lastModified();
    return newest.isValid() && newest.secsTo(QDateTime::currentDateTime()) < kFreshDatabaseSeconds;
}

WmiInstance HostSecurityProducts::clamav(const QStringList& running) const
{
    return product(QStringLiteral("ClamAV"), running.contains(QStringLiteral("clamd")),
                   running.contains(QStringLiteral("clamonacc")), clamavUpToDate());
}

bool HostSecurityProducts::ufwEnabled() const
{
    const auto conf = readHostFileIfAny(path(QStringLiteral("etc/ufw/ufw.conf")), 65536);
    if (!conf)
        return false;
    // Shell variable assignments: ENABLED=yes, possibly quoted.
    for (const QByteArray& raw : conf->split('\n')) {
        const QByteArray line = raw.trimmed();
        // Only the first ENABLED line decides, and 8 skips "ENABLED=". Both ENABLED="Yes" and
        // ENABLED=yes count as on; ENABLED=no, or a missing or unreadable file, counts as off.
        if (!line.startsWith("ENABLED="))
            continue;
        QByteArray value = line.mid(8).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.toLower() == "yes";
    }
    return false;
}

std::vector<WmiInstance> HostSecurityProducts::instances(const QString& nameSpace,
                                                         const QString& className) const
{
    std::vector<WmiInstance> found;
    // Namespace and class names compare case-insensitively; any other namespace or class yields an
    // empty list.
    if (!sameName(nameSpace, QStringLiteral("root\\SecurityCenter2")))
        return found;
    if (sameName(className, QStringLiteral("AntiVirusProduct"))) {
        if (installed({QStringLiteral("clamd"), QStringLiteral("clamscan")}))
            found.push_back(clamav(runningNames()));
    } else if (sameName(className, QStringLiteral("FirewallProduct"))) {
        // ufw counts as present when either its program or its configuration file exists.
        // Firewalls are reported with on-access scanning off and as always up to date.
        if (installed({QStringLiteral("ufw")}) ||
            QFileInfo(path(QStringLiteral("etc/ufw/ufw.conf"))).isFile()) {
            const bool on = ufwEnabled();
            found.push_back(product(QStringLiteral("ufw"), on, false, true));
        }
        if (installed({QStringLiteral("firewalld")})) {
            // runningNames rescans the process folder on each call.
            const bool on = runningNames().contains(QStringLiteral("firewalld"));
            found.push_back(product(QStringLiteral("firewalld"), on, false, true));
        }
    }
    return found;
}

std::unique_ptr<SecurityCenter> createSecurityCenter()
{
    return std::make_unique<HostSecurityProducts>();
}

} // namespace veridon
