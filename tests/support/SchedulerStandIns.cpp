#include "support/SchedulerStandIns.h"

#include <QDir>
#include <QFile>

namespace veridon::test {
namespace {

const char kSystemctl[] = R"sh(#!/bin/sh
PATH=/usr/bin:/bin
state='@STATE@'
printf '%s\n' "$*" >> "$state/systemctl.calls"
[ "$1" = --user ] || { echo "stand-in: only --user" >&2; exit 3; }
shift
verb=$1
if [ -e "$state/fail-$verb" ]; then echo "Failed to $verb: refused by the stand-in" >&2; exit 1; fi
case "$verb" in
is-system-running)
    state_text=$(cat "$state/manager-state")
    echo "$state_text"
    [ "$state_text" = running ] ;;
daemon-reload) ;;
enable|disable)
    [ "$2" = --now ] && shift
    [ -f "$XDG_CONFIG_HOME/systemd/user/$2" ] || { echo "Unit file $2 does not exist." >&2; exit 1; }
    if [ "$verb" = enable ]; then touch "$state/enabled-$2"; else rm -f "$state/enabled-$2"; fi ;;
try-restart) ;;
*) echo "stand-in: unknown verb $verb" >&2; exit 1 ;;
esac
)sh";

// For -l the marker file is fail-l and for - it is fail-, matching the names failVerb writes.
// crontab - writes crontab.new and renames it only if cat succeeded, so a failed read leaves the
// kept table alone.
const char kCrontab[] = R"sh(#!/bin/sh
PATH=/usr/bin:/bin
state='@STATE@'
printf '%s\n' "$*" >> "$state/crontab.calls"
verb=$1
if [ -e "$state/fail$verb" ]; then echo "crontab: refused by the stand-in" >&2; exit 1; fi
case "$verb" in
-l) if [ -f "$state/crontab" ]; then cat "$state/crontab"; else echo "no crontab for $(id -un)" >&2; exit 1; fi ;;
-) cat > "$state/crontab.new" && mv "$state/crontab.new" "$state/crontab" ;;
*) echo "stand-in: unknown call $*" >&2; exit 1 ;;
esac
)sh";

void writeScript(const QString& path, const char* text, const QString& stateDir)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(text).replace("@STATE@", stateDir.toLocal8Bit()));
    file.close();
    // Owner read, write and execute, so the scripts can be run by name through PATH.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList linesOf(const QByteArray& bytes)
{
    QStringList lines = QString::fromLocal8Bit(bytes).split(u'\n');
    // Dropping empty strings keeps the trailing newline of each recorded call from adding an
    // entry, and an empty read gives an empty list.
    lines.removeAll(QString());
    return lines;
}

} // namespace

SchedulerStandIns::SchedulerStandIns(const QByteArray& managerState)
    : m_oldPath(qgetenv("PATH")), m_oldConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    m_dir.mkdir(QStringLiteral("state"));
    m_dir.mkdir(QStringLiteral("bin"));
    m_dir.mkdir(QStringLiteral("config"));
    writeScript(m_dir.file(QStringLiteral("bin/systemctl")), kSystemctl,
                m_dir.file(QStringLiteral("state")));
    writeScript(m_dir.file(QStringLiteral("bin/crontab")), kCrontab,
                m_dir.file(QStringLiteral("state")));
    setManagerState(managerState);
    // PATH is replaced outright, not extended.
    qputenv("PATH", binDir().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_dir.file(QStringLiteral("config")).toLocal8Bit());
}

SchedulerStandIns::~SchedulerStandIns()
{
    qputenv("PATH", m_oldPath);
    // A null value means the variable was unset before, so it is restored as unset rather than as
    // an empty value.
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

QString SchedulerStandIns::unitDir() const
{
    return m_dir.file(QStringLiteral("config/systemd/user"));
}

QProcessEnvironment SchedulerStandIns::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), binDir());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.file(QStringLiteral("config")));
    return environment;
}

void SchedulerStandIns::setManagerState(const QByteArray& state)
{
    // The script reads this through command substitution, which strips the trailing newline before
    // the comparison with running.
    m_dir.write(QStringLiteral("state/manager-state"), state + '\n');
}

void SchedulerStandIns::failVerb(const QString& verb)
{
    // A dash is prefixed unless the verb already has one: "enable" writes fail-enable and "-l"
    // writes fail-l. Nothing here removes the marker, so every later call of that verb fails.
    m_dir.write(QStringLiteral("state/fail") + (verb.startsWith(u'-') ? verb : u'-' + verb), {});
}

bool SchedulerStandIns::isEnabled(const QString& unit) const
{
    return QFile::exists(state(QStringLiteral("enabled-") + unit));
}

QStringList SchedulerStandIns::systemctlCalls() const
{
    return linesOf(readAll(state(QStringLiteral("systemctl.calls"))));
}

QStringList SchedulerStandIns::crontabCalls() const
{
    return linesOf(readAll(state(QStringLiteral("crontab.calls"))));
}

bool SchedulerStandIns::hasCrontab() const
{
    return QFile::exists(state(QStringLiteral("crontab")));
}

QByteArray SchedulerStandIns::crontab() const
{
    return readAll(state(QStringLiteral("crontab")));
}

void SchedulerStandIns::setCrontab(const QByteArray& table)
{
    m_dir.write(QStringLiteral("state/crontab"), table);
}

} // namespace veridon::test
