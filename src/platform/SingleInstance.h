#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace veridon {

// One running instance per user and the way a later start reaches it: the
// named mutex, finding the running main window, and sending it
// WM_MAINFORM_COMMAND codes.
//
// Linux: a lock file (flock) in $XDG_RUNTIME_DIR, or in a private folder
// /tmp/teliq-veridon-<uid> when that is unset, stands for the mutex; a local
// socket beside it stands for the window. The system drops the lock of a
// process that ended, however it ended, and the next owner replaces the socket
// it left, so a crashed instance never blocks a new start.
class SingleInstance
{
public:
    enum class Claim
    {
        First,  // this process owns the name until it ends
        Second, // another process owns it
        Failed, // the runtime folder is unusable; errorText() says why
    };

    virtual ~SingleInstance() = default;

    // CreateMutex(name, initially owned) and its ERROR_ALREADY_EXISTS test.
    virtual Claim claim() = 0;
    virtual QString errorText() const = 0;

    // First instance: from now on, commands of later starts reach `handler` on
    // the calling thread's event loop, one at a time. A sender waiting for its
    // command is answered when the handler has returned. Returns false (with
    // errorText()) when the socket cannot be set up.
    virtual bool listen(std::function<void(int code)> handler) = 0;

    // Second instance: PostMessage to the running window; returns once the
    // command is handed over. False when no running window takes it (as
    // FindWindow giving 0 on Windows).
    virtual bool postCommand(int code) = 0;
    // SendMessage: returns true only after the running window's handler has
    // returned; false when no window takes the command or it does not answer
    // within `timeoutMs`.
    virtual bool sendCommand(int code, int timeoutMs) = 0;
};

std::unique_ptr<SingleInstance> createSingleInstance(const QString& name);

// SendMessage from a process that is no instance itself (it never takes the
// lock, so it cannot make a starting instance think it is the second): true once
// the running instance's handler has returned. Without `waitForStart` a missing
// or refusing listener answers false at once; with it, one that is starting is
// waited for until `timeoutMs` has passed.
bool sendToInstance(const QString& name, int code, int timeoutMs, bool waitForStart);

// Whether some process (this one included) owns the instance of that name;
// used to find out whether a companion program runs.
bool instanceRuns(const QString& name);

} // namespace veridon
