/*
 * Reads the listed members of the core and addition archives through a MemberReader and keeps
 * their lines by member name, except each archive's hash member, which is held as UTF-8 bytes
 * until buildHashTables() parses it into a HashTable. joined() and coreVersion() read the kept
 * lines, so load() must come first.
 */
#include "engine/signatures/SignatureSets.h"

#include "engine/signatures/SignatureText.h"
#include "store/TextCodec.h"

#include <utility>

namespace veridon {
namespace {

const QString kHash = QStringLiteral("Hash.db");
const QString kHashAdd = QStringLiteral("Hash_Add.db");

} // namespace

const QString SignatureSets::kCoreArchive = QStringLiteral("Core.def");
const QString SignatureSets::kAdditionArchive = QStringLiteral("Addition.def");

const QStringList SignatureSets::kCoreMembers = {
    QStringLiteral("Hash.db"),    QStringLiteral("HotSpot.db"),
    QStringLiteral("White.db"),   QStringLiteral("Dda.db"),
    QStringLiteral("Dir.db"),     QStringLiteral("BHO.db"),
    QStringLiteral("Replace.db"), QStringLiteral("TrackingCookie.db"),
    QStringLiteral("HotKey.db"),  QStringLiteral("HotVal.db"),
    QStringLiteral("Guid.db"),    QStringLiteral("Extra.db"),
    QStringLiteral("Version.db"), QStringLiteral("StringS.db")};

const QStringList SignatureSets::kAdditionMembers = {
    QStringLiteral("Hash_Add.db"), QStringLiteral("HotSpot.db"),
    QStringLiteral("White.db"),    QStringLiteral("Dda.db"),
    QStringLiteral("Dir.db"),      QStringLiteral("BHO.db"),
    QStringLiteral("Replace.db"),  QStringLiteral("TrackingCookie.db"),
    QStringLiteral("HotKey.db"),   QStringLiteral("HotVal.db"),
    QStringLiteral("Guid.db"),     QStringLiteral("Extra.db"),
    QStringLiteral("Version.db"),  QStringLiteral("StringS_Add.db"),
    QStringLiteral("Info.db")};

void SignatureSets::load(const MemberReader& read)
{
    const auto loadArchive = [&](const QString& archive, const QStringList& members,
                                 QHash<QString, QStringList>& lists, QByteArray& hashText,
                                 const QString& hashMember) {
        lists.clear();
        for (const QString& member : members) {
            // Errors from the reader are not caught here and leave load() unchanged.
            const QByteArray bytes = read(archive, member);
            // The hash tables can hold a million lines: they are parsed from
            // their bytes, never turned into a list of strings.
            if (member == hashMember)
                hashText = signatureTextAsUtf8(bytes);
            else
                lists.insert(member, decodeLines(bytes));
        }
    };
    loadArchive(kCoreArchive, kCoreMembers, m_core, m_coreHashText, kHash);
    // Core first, then addition; each call clears its own lists, so a second load replaces the
    // first.
    loadArchive(kAdditionArchive, kAdditionMembers, m_addition, m_additionHashText, kHashAdd);
}

QStringList SignatureSets::joined(const QString& member) const
{
    // Core lines come before addition lines; a member missing from an archive adds nothing.
    return m_core.value(member) + m_addition.value(member);
}

QString coreVersionOf(const QStringList& infoLines)
{
    // "0" stands when no line holds "CoreVer="; otherwise the last such line wins, read from after
    // its first "=", so "CoreVer= 5.1" gives "5.1".
    QString version = QStringLiteral("0");
    for (const QString& line : infoLines)
        if (line.contains(QLatin1String("CoreVer=")))
            version = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    return version;
}

QString SignatureSets::coreVersion() const
{
    // Info.db is a member of the addition archive only.
    return coreVersionOf(m_addition.value(QStringLiteral("Info.db")));
}

bool SignatureSets::buildHashTables(const std::function<bool()>& stop)
{
    if (stop())
        return false;
    // std::exchange hands the text to the table and leaves an empty buffer, so the bytes are not
    // held twice.
    m_coreHashes.load(std::exchange(m_coreHashText, QByteArray()));
    // A stop between the two tables returns false with the addition table left unloaded.
    if (stop())
        return false;
    m_additionHashes.load(std::exchange(m_additionHashText, QByteArray()));
    return true;
}

} // namespace veridon
