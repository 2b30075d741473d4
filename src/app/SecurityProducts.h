#pragma once

#include <QString>

namespace veridon {

class Registry;
class SecurityCenter;

struct AntivirusState
{
    QString name; // empty: no product
    bool enabled = false;
    bool upToDate = false;
};

struct FirewallState
{
    QString name; // empty: no product
    bool enabled = false;
};

// The antivirus product Security Center reports: the first instance that scans
// on access, or whose productState says on and up to date (266240) or on and
// out of date (266256); with none of them, the first instance, not enabled.
// The older namespace is asked first. Query failures give no product.
AntivirusState queryAntivirus(const SecurityCenter& center);

// The firewall product: the first instance that is enabled (or whose
// productState is 266256); with none, the first instance, not enabled.
FirewallState queryFirewall(const SecurityCenter& center);

// The Windows Firewall's own switch in the scanned environment's registry: the
// standard and then the public profile of the firewall policy; a profile whose
// "EnableFirewall" is 0 turns it off. Wine has no firewall of its own, so a
// prefix without the policy keys has none either: the firewall is on only when
// at least one profile says so and none says off.
bool windowsFirewallOn(const Registry& registry);

} // namespace veridon
