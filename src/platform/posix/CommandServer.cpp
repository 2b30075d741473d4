/*
 * Implements the listening side of the instance socket. listen binds a Unix socket that only its
 * owner may use and watches it on the calling thread's event loop. acceptPending gives each
 * waiting connection from the same user a CommandConnection. That object reads exactly one
 * CommandMessage, calls the handler with its code, answers kHandled when the sender waits, and
 * then deletes itself. The connections are children of m_connections, and their count limits how
 * many are open.
 */
#include "platform/posix/CommandServer.h"

#include "platform/posix/CommandMessage.h"
#include "platform/posix/UnixSocket.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veridon {
namespace {

// A peer gets this long to send its message.
constexpr int kMessageTimeoutMs = 5000;
// Open connections beyond this are closed at once, so a stuck client cannot
// use up the process's files.
constexpr int kMaxConnections = 32;

// Accepts only a peer whose kernel-reported credentials carry this process's real user id; a
// failed query rejects the peer.
bool fromThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// One accepted connection; deletes itself when done.
class CommandConnection : public QObject
{
public:
    CommandConnection(int fd, const CommandServer::Handler& handler, QObject* parent)
        : QObject(parent), m_fd(fd), m_handler(handler), m_notifier(fd, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readMore(); });
        // The connection is finished after kMessageTimeoutMs, whether or not a message has
        // arrived.
        QTimer::singleShot(kMessageTimeoutMs, this, [this] { finish(); });
    }
    ~CommandConnection() override { ::close(m_fd); }

private:
    void readMore()
    {
        char buffer[CommandMessage::kSize];
        const ssize_t n =
            ::recv(m_fd, buffer, size_t(CommandMessage::kSize - m_bytes.size()), MSG_DONTWAIT);
        // A spurious wake-up simply waits for the next notification; end of stream or any other
        // error closes the connection without an answer.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            finish();
            return;
        }
        m_bytes.append(buffer, n);
        if (m_bytes.size() < CommandMessage::kSize)
            return;
        // The notifier is turned off before the handler runs, so a nested event loop cannot call
        // readMore again on this connection.
        m_notifier.setEnabled(false);
        const std::optional<CommandMessage> message = CommandMessage::decode(m_bytes);
        // A malformed message is dropped without an answer, so a waiting sender sees the
        // connection close and reports failure.
        if (message) {
            // The handler may run a nested event loop (a message box); this
            // connection must still exist when it returns.
            QPointer<CommandConnection> alive(this);
            m_handler(message->code);
            if (!alive)
                return;
            if (message->waitsForAnswer) {
                const char handled = CommandMessage::kHandled;
                ::send(m_fd, &handled, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
        finish();
    }

    void finish()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

    int m_fd;
    CommandServer::Handler m_handler;
    QSocketNotifier m_notifier;
    QByteArray m_bytes;
};

} // namespace

CommandServer::CommandServer() = default;

CommandServer::~CommandServer()
{
    // The notifier is destroyed before its descriptor is closed, and the socket file is removed
    // only when listen succeeded.
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

bool CommandServer::listen(const QString& socketPath, Handler handler, QString* error)
{
    const auto fail = [&](const char* what) {
        // The error text reads errno before close can change it.
        if (error)
            *error = QStringLiteral("Cannot listen on %1 (%2): %3")
                         .arg(socketPath, QLatin1String(what),
                              QString::fromLocal8Bit(std::strerror(errno)));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    };
    const std::optional<sockaddr_un> address = unixAddress(socketPath);
    if (!address) {
        errno = ENAMETOOLONG;
        return fail("address");
    }
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return fail("socket");
    // bind refuses a path that already exists, so any leftover socket file is removed first.
    const QByteArray path = QFile::encodeName(socketPath);
    ::unlink(path.constData()); // left by a crashed owner
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return fail("bind");
    ::chmod(path.constData(), 0600);
    // A backlog of 16 pending connections can queue until acceptPending takes them.
    if (::listen(m_fd, 16) != 0)
        return fail("listen");
    m_path = socketPath;
    m_handler = std::move(handler);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    // The slot uses m_connections as its context, so it is disconnected once m_connections is
    // destroyed.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &m_connections,
                     [this] { acceptPending(); });
    return true;
}

void CommandServer::acceptPending()
{
    for (;;) {
        // The listening socket is nonblocking, so the loop ends once no connection is waiting.
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Connections from other users, and any beyond kMaxConnections open at once, are closed
        // without an answer.
        if (!fromThisUser(fd) || m_connections.children().size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        new CommandConnection(fd, m_handler, &m_connections);
    }
}

} // namespace veridon
