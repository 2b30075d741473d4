#pragma once

#include <QMap>
#include <QString>
#include <memory>
#include <vector>

namespace veridon {

// One instance of a WMI class: its properties as texts, booleans as "True" and
// "False". A property the instance does not carry reads "NULL", as WMI gives it.
class WmiInstance
{
public:
    WmiInstance() = default;
    WmiInstance(std::initializer_list<std::pair<const QString, QString>> properties)
        : m_properties(properties)
    {
    }

    QString property(const QString& name) const
    {
        return m_properties.value(name, QStringLiteral("NULL"));
    }
    void setProperty(const QString& name, const QString& value)
    {
        m_properties.insert(name, value);
    }

private:
    QMap<QString, QString> m_properties;
};

// The antivirus and firewall products Windows Security Center knows, as its
// WMI classes show them: "AntiVirusProduct" and "FirewallProduct" in the
// namespaces "root\SecurityCenter" (up to Windows XP: displayName,
// onAccessScanningEnabled, productUptoDate, enabled) and "root\SecurityCenter2"
// (from Vista on: displayName, productState).
//
// Linux: the host's own products, which protect the Wine prefix as much as
// anything does, answer in "root\SecurityCenter2" (the older namespace is
// empty, as on current Windows). ClamAV, when installed, is the antivirus
// product: enabled while its daemon clamd runs, scanning on access while its
// on-access scanner clamonacc runs, up to date while its newest database file
// is less than 7 days old. ufw and firewalld, each when installed, are firewall
// products: ufw enabled when its configuration says so, firewalld while its
// daemon runs. Each instance carries every property of both namespaces, and a
// productState coded as Windows codes it (0x041000 on, 0x040000 off; 0x10 more
// when out of date).
class SecurityCenter
{
public:
    virtual ~SecurityCenter() = default;

    // The instances of a class in a namespace, in order; empty when there are
    // none or the query fails.
    virtual std::vector<WmiInstance> instances(const QString& nameSpace,
                                               const QString& className) const = 0;
};

// The machine's Security Center.
std::unique_ptr<SecurityCenter> createSecurityCenter();

} // namespace veridon
