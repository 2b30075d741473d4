/*
 * Finds signed companion tools in the program folder. Each candidate is read once, kept only when
 * its embedded signer equals kToolPublisher exactly, and given a description and icon from those
 * same bytes. findCompanionTools then keeps the last kMaxCompanionTools found and sorts them by
 * file name.
 */
#include "app/CompanionTools.h"

#include "platform/ByteReader.h"
#include "platform/HostFiles.h"
#include "platform/SignerName.h"
#include "platform/VersionInfo.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace veridon {
namespace {

constexpr int kIconSide = 48;

// The tool a file is, when it is one of ours.
std::optional<CompanionTool> toolOf(const QFileInfo& file)
{
    const std::optional<QByteArray> bytes =
        readHostFileIfAny(file.absoluteFilePath(), kMaxCompanionToolBytes);
    // A file that gives no bytes, or is signed by anyone else, is not a tool.
    if (!bytes || signerNameOfImage(bytesOf(*bytes)) != kToolPublisher)
        return std::nullopt;
    CompanionTool tool;
    tool.path = file.absoluteFilePath();
    const std::optional<VersionInfo> version = readVersionInfo(bytesOf(*bytes), {});
    tool.description = version ? version->fileDescription.trimmed() : QString();
    // A missing or blank description falls back to the name without its last extension, so
    // "a_scan.exe" gives "a_scan".
    if (tool.description.isEmpty())
        tool.description = file.completeBaseName();
    tool.icon = firstIcon(bytesOf(*bytes), kIconSide);
    return tool;
}

QString nameOf(const CompanionTool& tool)
{
    return QFileInfo(tool.path).fileName();
}

} // namespace

std::vector<CompanionTool> findCompanionTools(const QString& programDir)
{
    // Unsorted: the folder's own order decides which tools are dropped beyond nine.
    const QFileInfoList candidates =
        QDir(programDir)
            .entryInfoList({QStringLiteral("?_*.exe")}, QDir::Files | QDir::Hidden | QDir::System,
                           QDir::Unsorted);
    std::vector<CompanionTool> tools;
    for (const QFileInfo& candidate : candidates)
        if (std::optional<CompanionTool> tool = toolOf(candidate))
            tools.push_back(std::move(*tool));
    if (tools.size() > std::size_t(kMaxCompanionTools))
        tools.erase(tools.begin(), tools.end() - kMaxCompanionTools);
    std::sort(tools.begin(), tools.end(), [](const CompanionTool& a, const CompanionTool& b) {
        // Case-insensitive, so that the order matches how Windows compares names.
        return nameOf(a).compare(nameOf(b), Qt::CaseInsensitive) < 0;
    });
    return tools;
}

} // namespace veridon
