#pragma once

#include "platform/SecurityCenter.h"

#include <QString>

namespace veridon {

// SecurityCenter over the host's ClamAV, ufw and firewalld. The roots are
// parameters so tests describe a host in folders of their own: `root` holds
// usr/bin, usr/sbin, etc/ufw/ufw.conf and var/lib/clamav as a system does;
// `procRoot` holds the processes as /proc does.
class HostSecurityProducts : public SecurityCenter
{
public:
    explicit HostSecurityProducts(QString root = QStringLiteral("/"),
                                  QString procRoot = QStringLiteral("/proc"));

    std::vector<WmiInstance> instances(const QString& nameSpace,
                                       const QString& className) const override;

    // How old ClamAV's newest database may be and still be up to date.
    static constexpr qint64 kFreshDatabaseSeconds = 7 * 86400;

private:
    QString path(const QString& relative) const;
    bool installed(const QStringList& programs) const;
    QStringList runningNames() const;
    WmiInstance clamav(const QStringList& running) const;
    bool clamavUpToDate() const;
    bool ufwEnabled() const;

    QString m_root;
    QString m_procRoot;
};

} // namespace veridon
