/*
 * Implements the sending side of the instance socket. deliverCommand connects to the listener and
 * writes one encoded CommandMessage; when the message waits for an answer, it then reads the
 * one-byte reply. A single deadline, started once, bounds the connect retries and the wait for the
 * answer together.
 */
#include "platform/posix/CommandClient.h"

#include "platform/posix/UnixSocket.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace veridon {
namespace {

constexpr int kRetryMs = 50;

int connectWithin(const QString& socketPath, const QDeadlineTimer& deadline,
                  const std::function<bool()>& ownerRuns)
{
    // A path that does not fit a socket address fails at once.
    const std::optional<sockaddr_un> address = unixAddress(socketPath);
    if (!address)
        return -1;
    for (;;) {
        // Each attempt uses a fresh socket, and a socket whose connect failed is closed, not
        // reused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0)
            return fd;
        const int failure = errno;
        ::close(fd);
        // These errors mean the listener's socket is not there or not accepting yet. Any other
        // error, an expired deadline or an owner that no longer runs ends the attempts; otherwise
        // the next try follows after 50 ms.
        const bool notListeningYet =
            failure == ENOENT || failure == ECONNREFUSED || failure == EAGAIN;
        if (!notListeningYet || deadline.hasExpired() || !ownerRuns())
            return -1;
        QThread::msleep(kRetryMs);
    }
}

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL, a peer that has closed gives an error instead of SIGPIPE. Partial
        // sends are continued, and a send of zero bytes counts as a failure.
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool awaitAnswer(int fd, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // Waits only for what is left of the shared deadline. A timeout, a poll error or a closed
        // connection returns false; only the kHandled byte returns true.
        const int ready = ::poll(&wait, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 && answer == CommandMessage::kHandled;
    }
}

} // namespace

bool deliverCommand(const QString& socketPath, const CommandMessage& message, int timeoutMs,
                    const std::function<bool()>& ownerRuns)
{
    const QDeadlineTimer deadline(timeoutMs);
    const int fd = connectWithin(socketPath, deadline, ownerRuns);
    if (fd < 0)
        return false;
    bool delivered = sendAll(fd, message.encode());
    // A message that does not wait succeeds as soon as all its bytes are written.
    if (delivered && message.waitsForAnswer)
        delivered = awaitAnswer(fd, deadline);
    ::close(fd);
    return delivered;
}

} // namespace veridon
