/*
 * Keeps one XDG autostart desktop entry file per name in a folder, and writes and reads back the
 * program each entry starts. setProgram turns a program path into a quoted, escaped Exec value
 * with execLine and writes a minimal [Desktop Entry] group through replaceHostFile. program reads
 * the file back, takes the first Exec of that group, undoes the value escapes, and strips the
 * quoting with programOfExec. The three steps mirror each other, so a path written by setProgram
 * reads back unchanged.
 */
#include "platform/posix/XdgAutostart.h"

#include "platform/HostFiles.h"
#include "platform/posix/XdgBaseFolders.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace veridon {
namespace {

// Byte limit handed to readHostFile for one entry file.
constexpr qint64 kMaxEntrySize = 65536;

// The string escapes of desktop entry values.
QString unescapeValue(QStringView value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash with nothing after it is kept as it stands; any escaped character other than
        // s, n, t or r stands for itself, so "\\" gives one backslash.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's':
            text += u' ';
            break;
        case u'n':
            text += u'\n';
            break;
        case u't':
            text += u'\t';
            break;
        case u'r':
            text += u'\r';
            break;
        default:
            text += value[i];
            break;
        }
    }
    return text;
}

// The first Exec of the [Desktop Entry] group; nothing when there is none.
std::optional<QString> execOf(const QString& text)
{
    // Every group header resets inEntry, so an Exec under any other group such as [Desktop Action
    // x] is passed over; eq > 0 requires a key before the "=", and "Exec[de]" does not match.
    bool inEntry = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inEntry && eq > 0 && QStringView(line).left(eq).trimmed() == u"Exec")
            return unescapeValue(QStringView(line).mid(eq + 1).trimmed());
    }
    return std::nullopt;
}

} // namespace

XdgAutostart::XdgAutostart(QString folder) : m_folder(std::move(folder)) {}

QString XdgAutostart::entryPath(const QString& name) const
{
    QString file;
    // Names map to files many-to-one: "My App 2" becomes "my-app-2.desktop", and any character
    // outside a-z and 0-9, non-ASCII letters included, becomes "-".
    for (const QChar c : name.toLower())
        file += (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ? c : u'-';
    return QDir(m_folder).filePath(file + QStringLiteral(".desktop"));
}

QString XdgAutostart::execLine(const QString& programPath)
{
    // One quoted argument: inside the quotes ", `, $ and \ take a backslash,
    // and % is doubled so it is no field code; then the value's own escape
    // doubles every backslash.
    QString argument = QStringLiteral("\"");
    for (const QChar c : programPath) {
        // A newline would end the Exec line early. The invalid_argument is turned into a
        // runtime_error by setProgram.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw std::invalid_argument("a program path with control characters cannot be started");
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            argument += u'\\';
        argument += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    argument += u'"';
    // Done last, so unescapeValue in program() undoes it before programOfExec. Example: /opt/a
    // b$/x%y becomes "/opt/a b\$/x%%y" inside the quotes, then "/opt/a b\\$/x%%y" here.
    return argument.replace(u'\\', QStringLiteral("\\\\"));
}

QString XdgAutostart::programOfExec(const QString& exec)
{
    QString program;
    if (exec.startsWith(u'"')) {
        // Reads back to the first unescaped quote, and a backslash takes the next character as it
        // is. Example: "/opt/a b\$/x%%y" gives /opt/a b$/x%y after the "%%" step below.
        for (qsizetype i = 1; i < exec.size() && exec[i] != u'"'; ++i) {
            if (exec[i] == u'\\' && i + 1 < exec.size())
                ++i;
            program += exec[i];
        }
    } else {
        // An unquoted Exec is read as its first space-separated word.
        program = exec.section(u' ', 0, 0);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

std::optional<QString> XdgAutostart::program(const QString& name) const
{
    QByteArray entry;
    // Only a missing file means no entry; any other read failure falls through with empty content.
    try {
        entry = readHostFile(entryPath(name), kMaxEntrySize);
    } catch (const HostFileError& e) {
        // Something unreadable there is an entry all the same, starting nothing of ours.
        if (e.cause() == HostFileError::Cause::Missing)
            return std::nullopt;
    }
    // An empty QString, unlike nullopt, tells the caller an entry exists that starts no program it
    // can read.
    const std::optional<QString> exec = execOf(QString::fromUtf8(entry));
    return exec ? programOfExec(*exec) : QString();
}

void XdgAutostart::setProgram(const QString& name, const QString& programPath)
{
    QString exec;
    try {
        exec = execLine(programPath);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
    const QByteArray text = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Exec=%2\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(name, exec)
                                .toUtf8();
    const QString path = entryPath(name);
    // mkpath creates the autostart folder, and parents, before replaceHostFile writes into it; it
    // also succeeds when the folder is already there.
    QDir().mkpath(m_folder);
    replaceHostFile(path, text);
}

bool XdgAutostart::remove(const QString& name)
{
    // False both when the entry was not there and when it could not be removed.
    return QFile::remove(entryPath(name));
}

std::unique_ptr<Autostart> createAutostart()
{
    return std::make_unique<XdgAutostart>(xdgConfigHome() + QStringLiteral("/autostart"));
}

} // namespace veridon
