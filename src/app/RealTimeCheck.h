#pragma once

#include "engine/session/TDetectionRecord.h"
#include "platform/OwnPaths.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace veridon {

class Environment;

// The file checks of a scan (digest through the scan cache, both hash tables,
// byte patterns, version information, the white list) for one file at a time,
// as real-time protection needs them. The definitions of the program folder are
// loaded at the first check and again whenever an archive changes on the disk.
// Used by one thread.
class RealTimeCheck
{
public:
    RealTimeCheck(Environment& environment, OwnPaths paths);
    ~RealTimeCheck();
    RealTimeCheck(const RealTimeCheck&) = delete;
    RealTimeCheck& operator=(const RealTimeCheck&) = delete;

    enum class Verdict
    {
        Clean,
        Detected,
        NotChecked, // gone, no plain file (a link, a device), or too large
        NoDefinitions,
    };
    struct Result
    {
        Verdict verdict = Verdict::NotChecked;
        std::optional<TDetectionRecord> detection;
    };

    // Checks the file `path` (a Windows path) if it is a plain file smaller
    // than `maxFileSize` bytes. A detected file is forgotten by the scan cache,
    // so the next scan checks it in full.
    Result check(const QString& path, std::int64_t maxFileSize);
    // Writes what the scan cache holds back; done when a burst of files ends.
    void flush();
    // Why the definitions could not be loaded; empty when they could.
    const QString& definitionFailure() const { return m_failure; }

private:
    struct Loaded;

    bool loadIfChanged(std::int64_t maxFileSize);
    QString archivesStamp() const;

    Environment& m_environment;
    OwnPaths m_paths;
    std::unique_ptr<Loaded> m_loaded;
    QString m_stamp;
    std::int64_t m_maxFileSize = -1;
    QString m_failure;
};

} // namespace veridon
