#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace veridon {

// The receiving end of the instance socket: accepts connections of this user
// only, reads one command from each and runs the handler on the event loop of
// the thread that called listen(). A sender that waits is answered after the
// handler has returned. A peer that does not finish its message in time, or
// sends anything but one message, is dropped.
class CommandServer
{
public:
    using Handler = std::function<void(int code)>;

    CommandServer();
    ~CommandServer();
    CommandServer(const CommandServer&) = delete;
    CommandServer& operator=(const CommandServer&) = delete;

    // Only the holder of the instance lock may call this: a socket file left
    // under the name by a crashed owner is replaced.
    bool listen(const QString& socketPath, Handler handler, QString* error);

private:
    void acceptPending();

    int m_fd = -1;
    QString m_path;
    Handler m_handler;
    // Parent of the open connections, so they go with the server.
    QObject m_connections;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace veridon
