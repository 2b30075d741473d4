#pragma once

#include "platform/FileSystem.h"

#include <QString>
#include <functional>

namespace veridon {

// The outside services removal uses besides the environment's files and registry.
struct RemovalServices
{
    // Ends every running process whose program image is the file itself, run
    // from its path (a Windows path) in the environment; true when one was ended.
    std::function<bool(const FileId& image, const QString& path)> endProcessesOfImage;
    // Schedules a file (a Windows path) for deletion at the next restart.
    std::function<bool(const QString& path)> deleteAtRestart;
    // Deletes one entry (named by its URL) from the browser's URL cache.
    std::function<bool(const QString& entryName)> deleteCacheEntry;
    // The progress bar's pauses. They are only for the eye: removal runs on the
    // scan thread, so they hold up nothing; the command line leaves them out.
    std::function<void(int milliseconds)> progressPause;
    // The wait between ending a process and deleting its file again; it gives
    // the system time to release the image. Not for the eye: always real.
    std::function<void(int milliseconds)> processWait;
};

} // namespace veridon
