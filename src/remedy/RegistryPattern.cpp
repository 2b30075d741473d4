/*
 * Treats a registry item as a pattern whenever the wildcard engine says it is one. Otherwise the
 * item must equal the text exactly, case included.
 */
#include "remedy/RegistryPattern.h"

#include "engine/patterns/WildcardMatch.h"
#include "engine/patterns/WildcardPattern.h"

namespace veridon {

bool isRegistryPattern(const QString& item)
{
    return isWildcardPattern(item);
}

bool matchesRegistryItem(const QString& item, const QString& text)
{
    return isWildcardPattern(item) ? WildcardMatch(item, text) : item == text;
}

} // namespace veridon
