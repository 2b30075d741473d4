#pragma once

#include "support/TempDir.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace veridon::test {

// `systemctl` and `crontab` stand-ins in a folder of their own, for tests of the
// scheduled tasks. They record each call and keep the state they are given:
// systemctl --user answers is-system-running with the manager state set here,
// refuses enable/disable of unit files that do not exist, as systemd does, and
// keeps which timers are enabled; crontab -l prints the kept table (or "no
// crontab for ..." and exit code 1), crontab - replaces it.
//
// While the object lives PATH holds only the stand-ins' folder, so nothing
// reaches the machine's real scheduler, and XDG_CONFIG_HOME points into the
// temporary folder.
class SchedulerStandIns
{
public:
    explicit SchedulerStandIns(const QByteArray& managerState = "running");
    ~SchedulerStandIns();
    SchedulerStandIns(const SchedulerStandIns&) = delete;
    SchedulerStandIns& operator=(const SchedulerStandIns&) = delete;

    QString unitDir() const;
    QString binDir() const { return m_dir.file(QStringLiteral("bin")); }
    // The environment for a child process: the same PATH and XDG_CONFIG_HOME.
    QProcessEnvironment environment() const;

    void setManagerState(const QByteArray& state);
    // The next calls of that verb ("enable", "-l", ...) fail with a message.
    void failVerb(const QString& verb);
    bool isEnabled(const QString& unit) const;

    // The calls so far, one line each without the program name.
    QStringList systemctlCalls() const;
    QStringList crontabCalls() const;
    bool hasCrontab() const;
    QByteArray crontab() const;
    void setCrontab(const QByteArray& table);

private:
    QString state(const QString& name) const { return m_dir.file(QStringLiteral("state/") + name); }

    TempDir m_dir;
    QByteArray m_oldPath;
    QByteArray m_oldConfigHome;
};

} // namespace veridon::test
