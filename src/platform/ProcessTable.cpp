/*
 * Answers process questions through any ProcessTable by working on its snapshot and terminate
 * results. Each call takes its own fresh snapshot, so two calls can disagree when processes start
 * or end in between.
 */
#include "platform/ProcessTable.h"

namespace veridon {

void ListProcesses(const ProcessTable& processes, QStringList& names, QStringList& paths)
{
    for (const ProcessEntry& entry : processes.snapshot()) {
        names.append(entry.exeName);
        paths.append(entry.imagePath.isEmpty() ? entry.exeName : entry.imagePath);
    }
}

bool TerminateProcessById(ProcessTable& processes, quint32 pid)
{
    return processes.terminate(pid);
}

bool TerminateProcessesOfImage(ProcessTable& processes, const FileId& image,
                               const QString& hostPath)
{
    bool ended = false;
    for (const quint32 pid : processes.processesOfImage(image, hostPath))
        ended = processes.terminate(pid) || ended;
    return ended;
}

bool IsProcessRunning(const ProcessTable& processes, const QString& exeName)
{
    for (const ProcessEntry& entry : processes.snapshot()) {
        if (entry.exeName.compare(exeName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace veridon
