// Real-time protection's costs: how long after its writer closes it a new
// 10 MB executable is checked, and what watching a tree of FOLDERS folders
// costs in memory and, while nothing changes, in processor time. The tree is
// made under PREFIX's drive C:; PROGRAM_DIR holds the definitions. One JSON
// object goes to standard output.
//   realtime_bench PREFIX PROGRAM_DIR DATA_DIR [FOLDERS] [IDLE_SECONDS]
#include "../ResidentMemory.h"
#include "app/RealTimeProtection.h"
#include "platform/Environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>

using namespace veridon;
using Clock = std::chrono::steady_clock;

namespace {

double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// When each file was analysed, and whether watching runs.
class Arrivals
{
public:
    RealTimeProtection::Events events()
    {
        RealTimeProtection::Events events;
        events.analysed = [this](const QString& path) {
            std::lock_guard lock(m_mutex);
            m_analysed.insert(path.toLower(), Clock::now());
            m_changed.notify_all();
        };
        events.watchingChanged = [this](bool on) {
            std::lock_guard lock(m_mutex);
            m_watching = on;
            m_changed.notify_all();
        };
        events.notice = [](const QString& message) {
            std::fprintf(stderr, "realtime_bench: %s\n", qPrintable(message));
        };
        return events;
    }

    bool waitWatching()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(2), [this] { return m_watching; });
    }

    std::optional<Clock::time_point> waitAnalysed(const QString& path)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(30),
                                [&] { return m_analysed.contains(path.toLower()); }))
            return std::nullopt;
        return m_analysed.value(path.toLower());
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QHash<QString, Clock::time_point> m_analysed;
    bool m_watching = false;
};

// FOLDERS folders in all: groups of a hundred under folders of their own.
void makeTree(const QString& hostRoot, int folders)
{
    QDir().mkpath(hostRoot);
    int made = 1;
    for (int group = 0; made < folders; ++group) {
        const QString groupPath =
            hostRoot + QStringLiteral("/group%1").arg(group, 3, 10, QLatin1Char('0'));
        QDir().mkpath(groupPath);
        ++made;
        for (int leaf = 0; leaf < 99 && made < folders; ++leaf, ++made)
            QDir().mkpath(groupPath + QStringLiteral("/leaf%1").arg(leaf, 2, 10, QLatin1Char('0')));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(
            stderr, "usage: realtime_bench PREFIX PROGRAM_DIR DATA_DIR [FOLDERS] [IDLE_SECONDS]\n");
        return 2;
    }
    const int folders = argc > 4 ? std::max(2, std::atoi(argv[4])) : 5000;
    const int idleSeconds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
    const std::unique_ptr<Environment> environment =
        Environment::open(QString::fromLocal8Bit(argv[1]));
    const OwnPaths paths{QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])};

    const QString root = QStringLiteral("C:\\watched");
    const QString hostRoot = environment->files().toHostPath(root);
    QDir(hostRoot).removeRecursively();
    makeTree(hostRoot, folders);

    const double rssBefore = bench::residentMegabytes();
    Arrivals arrivals;
    RealTimeProtection protection(*environment, paths, {root}, arrivals.events(), folders + 16);
    ProtectionSettings settings;
    settings.on = true;
    settings.askFirst = false;
    const auto watchStart = Clock::now();
    protection.apply(settings);
    if (!arrivals.waitWatching()) {
        std::fprintf(stderr, "realtime_bench: watching never began\n");
        return 1;
    }
    const double watchMs =
        std::chrono::duration<double, std::milli>(Clock::now() - watchStart).count();
    // Watching has begun when its tree is listed; a first file tells that the
    // thread is back at its wait.
    const double rssWatching = bench::residentMegabytes();

    // 10 MB (below the default limit of 10 MiB, so every byte is read), an
    // executable's name and header, different bytes each time.
    std::mt19937 random(7);
    QByteArray content(10'000'000, Qt::Uninitialized);
    double worstMs = 0;
    double sumMs = 0;
    constexpr int kFiles = 5;
    for (int n = 0; n < kFiles; ++n) {
        for (qsizetype i = 0; i < content.size(); i += 4)
            *reinterpret_cast<quint32*>(content.data() + i) = random();
        content[0] = 'M';
        content[1] = 'Z';
        const QString windowsPath = root + QStringLiteral("\\group%1\\leaf42\\setup%2.exe")
                                               .arg(n % 10, 3, 10, QLatin1Char('0'))
                                               .arg(n);
        QFile file(environment->files().toHostPath(windowsPath));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            std::fprintf(stderr, "realtime_bench: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        file.close();
        const auto closed = Clock::now();
        const std::optional<Clock::time_point> analysed = arrivals.waitAnalysed(windowsPath);
        if (!analysed) {
            std::fprintf(stderr, "realtime_bench: %s was never checked\n", qPrintable(windowsPath));
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(*analysed - closed).count();
        worstMs = std::max(worstMs, ms);
        sumMs += ms;
    }

    // Nothing changes now: whatever processor time passes is the watching's.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cpuBefore = processorMs();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double idleCpuMs = processorMs() - cpuBefore;

    std::printf("{\"folders\": %d, \"watch_start_ms\": %.1f, \"watch_mb\": %.1f, "
                "\"check_worst_ms\": %.1f, \"check_mean_ms\": %.1f, \"idle_seconds\": %d, "
                "\"idle_cpu_ms\": %.2f}\n",
                folders, watchMs, rssWatching - rssBefore, worstMs, sumMs / kFiles, idleSeconds,
                idleCpuMs);
    QDir(hostRoot).removeRecursively();
    return 0;
}
