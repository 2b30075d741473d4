/*
 * Plants non-regular files where a reader expects ordinary ones, and runs reading code in a child
 * process under time and memory limits. plant clears the target path and creates the chosen kind.
 * runBounded forks and runs the body under the limits in the child, which sends its text back
 * through a pipe. The parent reads the pipe to the end before collecting the exit status.
 */
#include "support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <exception>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veridon::test {

const char* nameOf(Hostile kind)
{
    switch (kind) {
    case Hostile::Fifo:
        return "a FIFO";
    case Hostile::EndlessLink:
        return "a link to /dev/zero";
    case Hostile::Folder:
        return "a folder";
    case Hostile::Oversized:
        return "an oversized file";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

void plant(Hostile kind, const QString& hostPath, qint64 size)
{
    // Removes a previous file or link, and rmdir a previous empty folder, so a path can be planted
    // again.
    QFile::remove(hostPath);
    QDir().rmdir(hostPath);
    QDir().mkpath(QFileInfo(hostPath).absolutePath());
    const QByteArray path = QFile::encodeName(hostPath);
    switch (kind) {
    case Hostile::Fifo:
        ASSERT_EQ(::mkfifo(path.constData(), 0644), 0) << path.constData();
        break;
    case Hostile::EndlessLink:
        ASSERT_EQ(::symlink("/dev/zero", path.constData()), 0) << path.constData();
        break;
    case Hostile::Folder:
        ASSERT_TRUE(QDir().mkdir(hostPath));
        break;
    // resize on a new file extends it without writing data.
    case Hostile::Oversized: {
        QFile file(hostPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        break;
    }
    }
}

BoundedRun runBounded(const std::function<QString()>& body, int seconds, qint64 memoryBytes)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // RLIMIT_AS caps the child's address space. alarm sends SIGALRM after `seconds`, and that
        // signal's default action ends the process.
        const rlimit limit{rlim_t(memoryBytes), rlim_t(memoryBytes)};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(unsigned(seconds));
        QByteArray output;
        try {
            output = body().toUtf8();
        } catch (const std::exception& e) {
            output = QByteArray("exception: ") + e.what();
        } catch (...) {
            output = "exception of an unknown kind";
        }
        // write may take only part of the output, so the loop resumes at `done`. Exit code 3 marks
        // a failed write, and _exit skips the exit handlers the child inherited.
        for (qsizetype done = 0; done < output.size();) {
            const ssize_t n =
                ::write(channel[1], output.constData() + done, size_t(output.size() - done));
            if (n <= 0)
                ::_exit(3);
            done += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    BoundedRun run;
    QByteArray output;
    char buffer[4096];
    // With the parent's own write end closed, read returns 0 once the child's end closes. EINTR
    // retries; any other error stops reading.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by the alarm, by the memory cap or by exit code 3 counts as not finished.
    // child > 0 keeps a failed fork from counting as finished.
    run.finished = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.output = QString::fromUtf8(output);
    return run;
}

} // namespace veridon::test
