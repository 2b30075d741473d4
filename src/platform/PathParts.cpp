/*
 * Splits Windows paths at the last backslash, slash or drive colon, found by scanning from the
 * end, so the folder and name parts always join back into the input.
 */
#include "platform/PathParts.h"

namespace veridon {
namespace {

qsizetype lastDelimiter(QStringView path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const char16_t c = path[i].unicode();
        if (c == u'\\' || c == u'/' || c == u':')
            return i;
    }
    return -1;
}

} // namespace

QString folderPart(const QString& path)
{
    // With no delimiter the index is -1, so the folder part is empty and namePart returns the
    // whole path.
    return path.left(lastDelimiter(path) + 1);
}

QString namePart(const QString& path)
{
    return path.mid(lastDelimiter(path) + 1);
}

QStringView extensionOf(QStringView path)
{
    const qsizetype start = lastDelimiter(path) + 1;
    // The dot search stops at the name's start, so "a.b\c" has no extension.
    for (qsizetype i = path.size() - 1; i >= start; --i) {
        if (path[i] == u'.')
            return path.mid(i);
    }
    return {};
}

bool hasExtension(QStringView name)
{
    return !extensionOf(name).isEmpty();
}

bool isUnderFolder(const QString& path, const QString& folder)
{
    if (path.compare(folder, Qt::CaseInsensitive) == 0)
        return true;
    // The added backslash keeps "C:\win" from matching "C:\windows\x"; a forward slash is not
    // treated as a separator here.
    const QString prefix = folder.endsWith(u'\\') ? folder : folder + u'\\';
    return path.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace veridon
