/*
 * Walks Extra.db line by line until a stop is requested. Each line counts one object and moves the
 * bar before its entry is checked, either as a registry trace here or through the given file
 * check.
 */
#include "remedy/RecentActiveThreats.h"

#include "engine/session/ScanSession.h"
#include "engine/signatures/SignatureFields.h"
#include "remedy/RegistryTrace.h"

namespace veridon {
namespace {

constexpr int kShare = 33;

} // namespace

void scanRecentActiveThreats(ScanSession& session, const FileTraceCheck& fileTrace)
{
    const QStringList lines = session.signatures().joined(QStringLiteral("Extra.db"));
    const int count = int(lines.size());
    for (int i = 0; i < count; ++i) {
        if (session.stopRequested())
            return;
        // The threat name is the text before the first comma, and the trimmed rest is the entry.
        const FieldSplit fields = splitAtFirst(lines[i], QLatin1Char(','));
        const QString entry = trimBlanks(fields.tail);
        session.countObject();
        session.areaStep(i, count, kShare);
        // Only entries rooted at HKLM, HKCU or HKCR go to the registry. An empty fileTrace
        // silently skips every other entry.
        if (isRegistryTrace(entry))
            checkRegistryTrace(session, i, fields.head, entry);
        else if (fileTrace)
            fileTrace(session, i, fields.head, entry);
    }
}

} // namespace veridon
