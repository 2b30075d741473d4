/*
 * Builds the lower-cased white list from White.db lines, giving one or two entries per line after
 * macro expansion.
 */
#include "engine/signatures/WhiteList.h"

#include "engine/patterns/MacroExpander.h"

namespace veridon {

QStringList buildWhiteList(const TAppFrame& frame, const QStringList& lines)
{
    QStringList whiteList;
    for (const QString& line : lines) {
        QString path = line;
        QString allUsers;
        // ExpandMacros may also fill allUsers, which is then added right after the line's own
        // entry.
        ExpandMacros(frame, MacroOrder::A, path, allUsers);
        path.replace(QLatin1Char('|'), QStringLiteral(" Value="));
        whiteList.append(path.toLower());
        if (!allUsers.isEmpty())
            whiteList.append(allUsers.toLower());
    }
    return whiteList;
}

} // namespace veridon
