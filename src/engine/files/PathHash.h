#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace veridon {

// The two keys of a path in the scan cache, over the path text as given (no
// case folding, no normalisation). Both run over the text from start to end,
// so a path's hash can go on from the hash of its start (`from`).

constexpr std::uint32_t kFnv1aStart = 2166136261u;

// 32-bit FNV-1a over the UTF-16 little-endian bytes of the path.
std::uint32_t fnv1aPathHash(QStringView path, std::uint32_t from = kFnv1aStart);
// The 28-bit ELF hash over the 16-bit code units of the path.
std::uint32_t elfPathHash(QStringView path, std::uint32_t from = 0);

// Both keys, the folder's part worked out once for the files of a folder: they
// come one after another, and the folder is most of each path.
class PathKeys
{
public:
    struct Keys
    {
        std::uint32_t id;  // FNV-1a
        std::uint32_t id2; // ELF
    };
    Keys of(QStringView path);

private:
    QString m_folder; // ends with "\", or empty
    std::uint32_t m_folderId = kFnv1aStart;
    std::uint32_t m_folderId2 = 0;
};

} // namespace veridon
