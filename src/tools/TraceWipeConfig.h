#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace veridon {

// TW_Config.ini in the data folder: the settings the privacy analysis shares
// with the trace-wiping program.
namespace TraceWipeConfig {

inline constexpr const char* kFileName = "TW_Config.ini";
// One character per privacy item, "1" for a selected one.
inline const QString kDefaultSelection =
    QStringLiteral("101000011000110001101100101111111111111111");

// Section "Tracewipe", key "pzinfo"; the default when the file or the key is
// missing or the file cannot be read.
QString readSelection(const QString& dataDir);

// Section "Cookie": the name of each line (the text before its first "="),
// the cookie hosts the user keeps. Nothing when the file does not exist.
std::optional<QStringList> readCookieKeepList(const QString& dataDir);

} // namespace TraceWipeConfig

} // namespace veridon
