/*
 * Reports the browser helper objects that BHO.db names. The subkeys of the LocalMachine
 * registration key are gathered first; the candidates are those whose name starts with "{", whose
 * CLSID key exists under ClassesRoot and whose default string is not empty. Each BHO.db line's
 * text after its first comma is then matched against these display names. Each match is handed
 * over as its class key, its registration key and, when that file exists, its program file. A stop
 * request ends either loop.
 */
#include "engine/areas/BrowserObjects.h"

#include "engine/session/ScanSession.h"
#include "engine/signatures/SignatureFields.h"
#include "platform/Environment.h"

#include <QStringList>

namespace veridon {
namespace {

// This key lives under LocalMachine, and its subkey names are taken as class IDs.
const QString kRegistrationKey = QStringLiteral(
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects");
// The area's share of the progress bar, passed to each areaStep.
constexpr int kShare = 1;

// For example, "{AB12}" gives "CLSID\{AB12}", which is read under ClassesRoot.
QString classKey(const QString& classId)
{
    return QStringLiteral("CLSID\\") + classId;
}

// The default value of a key as trimmed text, when it is a string; nothing
// when it is absent or of another type.
std::optional<QString> defaultString(const Registry& registry, RegRoot root, const QString& key)
{
    // An empty value name selects the key's default value.
    const std::optional<RegValue> value = registry.value(root, key, QString());
    if (!value || !value->isString())
        return std::nullopt;
    return trimBlanks(value->toText());
}

} // namespace

QString BhoProgramFile(const Registry& registry, const FileSystem& files, const QString& classId)
{
    // The path is used as the registry holds it, with no expansion. For example,
    // "%SystemRoot%\x.dll" is tested literally.
    const std::optional<QString> path = defaultString(
        registry, RegRoot::ClassesRoot, classKey(classId) + QStringLiteral("\\InprocServer32"));
    // The result is empty for a missing or non-string value, for an empty text, or for a file that
    // does not exist.
    if (!path || path->isEmpty() || !files.exists(*path))
        return {};
    return *path;
}

void scanBrowserObjects(ScanSession& session)
{
    const Registry& registry = session.environment().registry();
    if (!registry.keyExists(RegRoot::LocalMachine, kRegistrationKey))
        return;

    const QStringList subkeys = registry.subkeys(RegRoot::LocalMachine, kRegistrationKey);
    // The step count is never below 2, even with zero or one subkey.
    const int itemCount = std::max<int>(2, int(subkeys.size()));
    int itemIndex = 1;
    // The area starts only when the registration key exists. The early return above leaves it
    // unstarted.
    session.areaStart();

    QStringList displayNames;
    QStringList classIds;
    for (const QString& name : subkeys) {
        if (session.stopRequested())
            break;
        session.countObject();
        // Subkeys that fail this test are still counted, shown and stepped, but they are never
        // matched.
        if (name.startsWith(QLatin1Char('{')) &&
            registry.keyExists(RegRoot::ClassesRoot, classKey(name))) {
            const std::optional<QString> displayName =
                defaultString(registry, RegRoot::ClassesRoot, classKey(name));
            // A class without a readable name cannot be matched; it does not
            // move the bar either.
            if (!displayName)
                continue;
            if (!displayName->isEmpty()) {
                // displayNames and classIds are appended together, so one index serves both.
                displayNames.append(*displayName);
                classIds.append(name);
            }
        }
        session.showObject(name);
        ++itemIndex;
        session.areaStep(itemIndex, itemCount, kShare);
    }
    // With no candidates, BHO.db is never read.
    if (displayNames.isEmpty())
        return;

    const QStringList lines = session.signatures().joined(QStringLiteral("BHO.db"));
    const FileSystem& files = session.environment().files();
    for (int j = 0; j < lines.size(); ++j) {
        if (session.stopRequested())
            break;
        // In a line "Threat,Display Name", the head is the threat name and the trimmed tail is the
        // name compared. The comparison is an exact, case-sensitive match.
        const FieldSplit fields = splitAtFirst(lines[j], QLatin1Char(','));
        const QString bhoName = trimBlanks(fields.tail);
        // indexOf returns the first candidate with that name, so a later subkey with the same
        // display name is not reported.
        const qsizetype at = displayNames.indexOf(bhoName);
        if (at < 0)
            continue;
        const QString& classId = classIds[at];
        // The BHO.db line index j serves as the signature index of all three reports.
        session.handOver(Check::kBrowserObject, j, fields.head, ObjectType::kRegistryKey,
                         rootLongName(RegRoot::ClassesRoot) + QLatin1Char('\\') +
                             classKey(classId));
        session.handOver(Check::kBrowserObject, j, fields.head, ObjectType::kRegistryKey,
                         rootLongName(RegRoot::LocalMachine) + QLatin1Char('\\') +
                             kRegistrationKey + QLatin1Char('\\') + classId);
        const QString programFile = BhoProgramFile(registry, files, classId);
        if (!programFile.isEmpty())
            session.handOver(Check::kBrowserObject, j, fields.head, ObjectType::kFile, programFile);
    }
}

} // namespace veridon
