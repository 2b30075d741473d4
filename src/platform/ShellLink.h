#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace veridon {

// The target path of a shell link (".lnk") file, as IShellLink::GetPath gives
// it for a link to a local file or folder: the LinkInfo structure's local base
// path followed by its common path suffix, in their Unicode form where the link
// carries one, else in the system code page (taken as Latin-1).
//
// The bytes are untrusted: every size and offset is checked against the data,
// and a link without local path information (a network share only, an item
// list alone, "ForceNoLinkInfo") or any inconsistency gives nothing.
std::optional<QString> shellLinkTarget(std::span<const std::uint8_t> bytes);

// The target a shell link names through environment variables
// ("%ProgramFiles%\App\app.exe"), from its environment-variables data block,
// in its Unicode form where it has one; not expanded. Links that installers
// make to stay valid across machines carry one, some with no LinkInfo at all.
// Nothing when the link has none or anything is inconsistent.
std::optional<QString> shellLinkEnvironmentTarget(std::span<const std::uint8_t> bytes);

// Links are small; a file beyond this is no link worth reading.
constexpr qint64 kMaxShellLinkBytes = 1 << 20;

} // namespace veridon
