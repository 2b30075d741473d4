/*
 * Opens a definition archive with its cipher attached and password set, and reads a member back as
 * decoded text lines.
 */
#include "store/DefinitionArchive.h"

#include "store/TZLBArc2.h"
#include "store/TextCodec.h"
#include "store/ZLBCipher.h"

namespace veridon {

void openDefinitionArchive(TZLBArc2& archive, const QString& hostPath, const QString& password)
{
    ZLBCipher::attachTo(archive);
    archive.OpenArchive(hostPath);
    archive.Password = password;
}

QStringList readMemberLines(TZLBArc2& archive, const QString& member)
{
    return decodeLines(archive.ExtractToMemory(member));
}

} // namespace veridon
