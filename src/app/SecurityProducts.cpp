/*
 * Reads antivirus and firewall state from security-center instances, and the Windows firewall
 * setting from the registry. Instance lookup tries the older namespace, then the newer one. Any
 * exception becomes an empty list, so a query then returns an empty state. The first instance that
 * shows as on wins; otherwise the first instance is named and reported as off.
 */
#include "app/SecurityProducts.h"

#include "platform/Registry.h"
#include "platform/SecurityCenter.h"

#include <exception>
#include <vector>

namespace veridon {
namespace {

// productState values are compared as exact text; a value in any other form matches neither
// constant.
const QString kStateOnUpToDate = QStringLiteral("266240");
const QString kStateOnOutOfDate = QStringLiteral("266256");

bool isTrue(const QString& text)
{
    // Case-insensitive: "true", "True" and "TRUE" all count; anything else, empty included, is
    // false.
    return text.toUpper() == QLatin1String("TRUE");
}

// The instances of a class, from the older namespace or, when it has none, the newer.
std::vector<WmiInstance> products(const SecurityCenter& center, const QString& className)
{
    try {
        std::vector<WmiInstance> found =
            center.instances(QStringLiteral("root\\SecurityCenter"), className);
        // The newer namespace is asked only when the older one answers with no instances; an
        // exception from either ends the lookup with none.
        if (found.empty())
            found = center.instances(QStringLiteral("root\\SecurityCenter2"), className);
        return found;
    } catch (const std::exception&) {
        return {};
    }
}

QString displayName(const WmiInstance& instance)
{
    return instance.property(QStringLiteral("displayName"));
}

} // namespace

AntivirusState queryAntivirus(const SecurityCenter& center)
{
    const std::vector<WmiInstance> found = products(center, QStringLiteral("AntiVirusProduct"));
    // No product yields a default-constructed state.
    if (found.empty())
        return {};
    for (const WmiInstance& instance : found) {
        // An instance reporting on-access scanning takes its up-to-date flag from productUptoDate.
        // Otherwise productState decides, and an instance matching neither constant is passed
        // over.
        if (isTrue(instance.property(QStringLiteral("onAccessScanningEnabled"))))
            return {displayName(instance), true,
                    isTrue(instance.property(QStringLiteral("productUptoDate")))};
        const QString state = instance.property(QStringLiteral("productState"));
        if (state == kStateOnUpToDate)
            return {displayName(instance), true, true};
        if (state == kStateOnOutOfDate)
            return {displayName(instance), true, false};
    }
    // When no instance shows as on, the first one is named, reported off and not up to date.
    return {displayName(found.front()), false, false};
}

FirewallState queryFirewall(const SecurityCenter& center)
{
    const std::vector<WmiInstance> found = products(center, QStringLiteral("FirewallProduct"));
    if (found.empty())
        return {};
    // A firewall instance counts as on when its enabled property is true or its productState
    // equals kStateOnOutOfDate.
    for (const WmiInstance& instance : found)
        if (isTrue(instance.property(QStringLiteral("enabled"))) ||
            instance.property(QStringLiteral("productState")) == kStateOnOutOfDate)
            return {displayName(instance), true};
    return {displayName(found.front()), false};
}

bool windowsFirewallOn(const Registry& registry)
{
    const QString policy = QStringLiteral(
        "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\");
    // Only a profile that says "off" turns it off: a missing key or value is
    // the firewall's own default, which is on.
    for (const char* profile : {"StandardProfile", "PublicProfile"}) {
        try {
            const std::optional<quint32> enabled =
                registry.readDword(RegRoot::LocalMachine, policy + QLatin1String(profile),
                                   QStringLiteral("EnableFirewall"));
            // A value of 0 in either profile turns the answer off; a nonzero value moves on to
            // check the other profile.
            if (enabled && *enabled == 0)
                return false;
        } catch (const std::exception&) {
            // A registry that cannot be read says nothing.
        }
    }
    return true;
}

} // namespace veridon
