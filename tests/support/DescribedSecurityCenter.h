#pragma once

#include "platform/SecurityCenter.h"

#include <map>

namespace veridon::test {

// Security Center answers described per namespace and class, as a Windows
// machine with other products would give them.
class DescribedSecurityCenter : public SecurityCenter
{
public:
    std::vector<WmiInstance> instances(const QString& nameSpace,
                                       const QString& className) const override
    {
        const auto it = answers.find(nameSpace + u'|' + className);
        return it == answers.end() ? std::vector<WmiInstance>() : it->second;
    }

    void add(const char* nameSpace, const char* className, std::vector<WmiInstance> found)
    {
        answers[QString::fromLatin1(nameSpace) + u'|' + QString::fromLatin1(className)] =
            std::move(found);
    }

    std::map<QString, std::vector<WmiInstance>> answers;
};

inline constexpr const char* kSecurityCenterXp = "root\\SecurityCenter";
inline constexpr const char* kSecurityCenterVista = "root\\SecurityCenter2";

} // namespace veridon::test
