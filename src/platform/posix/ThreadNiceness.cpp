#include "platform/ThreadNiceness.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veridon {

bool setCurrentThreadNiceness(int niceness)
{
    // On Linux the niceness belongs to the thread (its task id), not the process.
    const auto threadId = id_t(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, threadId, niceness) == 0;
}

} // namespace veridon
