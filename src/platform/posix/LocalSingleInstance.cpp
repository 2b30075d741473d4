/*
 * Implements SingleInstance with a lock file and a local socket in the user's runtime folder, both
 * named after the instance name. claim must come first: it finds the folder and takes the lock,
 * and only the instance that holds the lock may listen. Other processes deliver command codes to
 * that socket. instanceRuns probes the same lock file to tell whether some open file holds it.
 */
#include "platform/SingleInstance.h"
#include "platform/posix/CommandClient.h"
#include "platform/posix/CommandServer.h"
#include "platform/posix/InstanceLock.h"
#include "platform/posix/RuntimeFolder.h"

namespace veridon {
namespace {

// How long a posted command may wait for a starting instance to listen.
constexpr int kPostTimeoutMs = 5000;

QString lockPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString socketPathOf(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".socket");
}

class LocalSingleInstance : public SingleInstance
{
public:
    explicit LocalSingleInstance(QString name) : m_name(std::move(name)) {}

    Claim claim() override
    {
        m_folder = userRuntimeFolder(&m_error);
        if (m_folder.isEmpty())
            return Claim::Failed;
        // The InstanceLock is kept in m_lock so the lock stays held for as long as this object
        // lives.
        m_lock = std::make_unique<InstanceLock>(lockPath(m_folder, m_name));
        switch (m_lock->state()) {
        case InstanceLock::State::Held:
            return Claim::First;
        case InstanceLock::State::Taken:
            return Claim::Second;
        case InstanceLock::State::Error:
            break;
        }
        m_error = m_lock->errorText();
        return Claim::Failed;
    }

    QString errorText() const override { return m_error; }

    bool listen(std::function<void(int code)> handler) override
    {
        // Before claim, or after a Second or Failed claim, no lock is held and listening is
        // refused.
        if (!m_lock || m_lock->state() != InstanceLock::State::Held) {
            m_error = QStringLiteral("Only the running instance listens for commands");
            return false;
        }
        m_server = std::make_unique<CommandServer>();
        return m_server->listen(socketPath(), std::move(handler), &m_error);
    }

    // A post does not ask to wait for handling and gets five seconds; sendCommand asks to wait and
    // uses the caller's timeout.
    bool postCommand(int code) override { return deliver(code, false, kPostTimeoutMs); }
    bool sendCommand(int code, int timeoutMs) override { return deliver(code, true, timeoutMs); }

private:
    QString socketPath() const { return socketPathOf(m_folder, m_name); }

    bool deliver(int code, bool waits, int timeoutMs)
    {
        // Without a successful claim there is no folder and so no socket path, so delivery fails
        // at once.
        if (m_folder.isEmpty())
            return false;
        return deliverCommand(socketPath(), CommandMessage{code, waits}, timeoutMs,
                              [this] { return instanceRuns(m_name); });
    }

    QString m_name;
    QString m_folder;
    QString m_error;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<CommandServer> m_server;
};

} // namespace

std::unique_ptr<SingleInstance> createSingleInstance(const QString& name)
{
    return std::make_unique<LocalSingleInstance>(name);
}

bool sendToInstance(const QString& name, int code, int timeoutMs, bool waitForStart)
{
    const QString folder = userRuntimeFolder(nullptr);
    if (folder.isEmpty())
        return false;
    // Here the last argument just returns waitForStart, where deliver probes the lock through
    // instanceRuns.
    return deliverCommand(socketPathOf(folder, name), CommandMessage{code, true}, timeoutMs,
                          [waitForStart] { return waitForStart; });
}

bool instanceRuns(const QString& name)
{
    // flock locks belong to each open file, so a fresh open conflicts even with this process's own
    // held lock. The probe is released when the temporary goes; a probe that gets Held means
    // nobody held the lock.
    const QString folder = userRuntimeFolder(nullptr);
    if (folder.isEmpty())
        return false;
    // A probe lock of our own: taken means some open file (another process's,
    // or this process's own claim) holds it.
    return InstanceLock(lockPath(folder, name)).state() == InstanceLock::State::Taken;
}

} // namespace veridon
