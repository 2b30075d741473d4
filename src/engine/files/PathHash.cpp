/*
 * Two incremental hashes over path text, and a cache of a folder's hashes so that the files of one
 * folder only hash their names.
 */
#include "engine/files/PathHash.h"

namespace veridon {

std::uint32_t fnv1aPathHash(QStringView path, std::uint32_t from)
{
    std::uint32_t hash = from;
    for (const QChar c : path) {
        const char16_t unit = c.unicode();
        // Each code unit feeds its low byte, then its high byte: 'A' (0x0041) feeds 0x41, then
        // 0x00.
        hash = (hash ^ std::uint32_t(unit & 0xFF)) * 16777619u;
        hash = (hash ^ std::uint32_t(unit >> 8)) * 16777619u;
    }
    return hash;
}

std::uint32_t elfPathHash(QStringView path, std::uint32_t from)
{
    std::uint32_t hash = from;
    for (const QChar c : path) {
        hash = (hash << 4) + c.unicode();
        // Folds the top nibble down and clears it, keeping 28 bits.
        if (hash > 0x0FFFFFFFu)
            hash = (hash ^ ((hash >> 28) << 4)) & 0x0FFFFFFFu;
    }
    return hash;
}

PathKeys::Keys PathKeys::of(QStringView path)
{
    // With no backslash lastIndexOf gives -1, so nameStart is 0 and the folder is empty.
    const qsizetype nameStart = path.lastIndexOf(u'\\') + 1;
    const QStringView folder = path.first(nameStart);
    if (folder != m_folder) {
        m_folder = folder.toString();
        m_folderId = fnv1aPathHash(folder);
        m_folderId2 = elfPathHash(folder);
    }
    const QStringView name = path.sliced(nameStart);
    return {fnv1aPathHash(name, m_folderId), elfPathHash(name, m_folderId2)};
}

} // namespace veridon
