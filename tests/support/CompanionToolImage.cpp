/*
 * Builds an unsigned PE image through PeWriter with three icon images of one colour, plus a
 * version resource naming description as FileDescription unless description is empty.
 */
#include "support/CompanionToolImage.h"

#include "support/PeWriter.h"

namespace veridon::test {

QByteArray companionToolImage(const QString& description, std::uint32_t argb)
{
    PeDescription pe;
    // An empty description leaves pe.version at its default.
    if (!description.isEmpty())
        pe.version = versionWith({{QStringLiteral("CompanyName"), QStringLiteral("Teliq")},
                                  {QStringLiteral("FileDescription"), description}});
    pe.resources = iconResources(1, 1,
                                 {{16, 32, bitmapIconImage(16, argb)},
                                  {32, 32, bitmapIconImage(32, argb)},
                                  {48, 32, pngIconImage(48, argb)}});
    return writePe(pe).bytes;
}

} // namespace veridon::test
