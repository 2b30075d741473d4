/*
 * Installs and removes a "scan" entry in the context menus of several Linux file managers. install
 * first refuses commands that no format can hold. It then renders each file in kOwnEntries and
 * writes it only when its text differs from what is on disk. Thunar's uca.xml is edited only when
 * it already exists; remove deletes the files and takes the action out of uca.xml. Both methods
 * run each step through Steps, so a failure in one file manager does not stop the others, and they
 * throw the first error at the end. uca.xml is handled by text search, not by an XML parser.
 */
#include "platform/posix/FileManagerEntries.h"

#include "platform/posix/UserFolder.h"
#include "platform/posix/XdgAutostart.h"
#include "platform/posix/XdgBaseFolders.h"

#include <functional>
#include <stdexcept>

namespace veridon {
namespace {

const QString kCaption = QStringLiteral("Scan with Teliq Veridon");
const QString kComment = QStringLiteral("Scan the selected file or folder for spyware");
const QString kIcon = QStringLiteral("com.teliq.Veridon");
// Every read, of entry files and of uca.xml alike, is capped at 16 MiB.
constexpr qint64 kMaxUcaSize = 16 * 1024 * 1024;

// One file of ours: where it goes, its mode, and its text for a command.
struct OwnEntry
{
    bool inData; // below the data home, else the config home
    const char* folder;
    const char* name;
    // The mode is applied only when the file is written, so a file whose text already matches
    // keeps the mode it has.
    mode_t mode;
    std::function<QByteArray(const QString& program, const QStringList& arguments)> text;
};

// Every word of a command, quoted for a POSIX shell.
QString shellCommand(const QString& program, const QStringList& arguments)
{
    QStringList words;
    for (const QString& word : QStringList{program} + arguments)
        words.append(u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'');
    return words.join(u' ');
}

QString desktopExec(const QString& program, const QStringList& arguments)
{
    QStringList words;
    for (const QString& word : QStringList{program} + arguments)
        words.append(XdgAutostart::execLine(word));
    return words.join(u' ');
}

// A key-file value: backslashes doubled (other escapes are excluded earlier).
QString keyFileValue(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"));
}

QString xmlText(const QString& text)
{
    // Escapes <, >, & and ", so a command holding "a&b" lands in the XML as "a&amp;b".
    return text.toHtmlEscaped();
}

QByteArray dolphinMenu(const QString& program, const QStringList& arguments)
{
    // arg fills only %1 to %3, so the trailing %f field code for the selected file survives.
    // checkCommand keeps "%" out of the inserted words.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Service\n"
                          "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                          "MimeType=all/all;\n"
                          "Actions=scanWithTeliqVeridon;\n"
                          "X-KDE-Priority=TopLevel\n"
                          "\n"
                          "[Desktop Action scanWithTeliqVeridon]\n"
                          "Name=%1\n"
                          "Icon=%2\n"
                          "Exec=%3 %f\n")
        .arg(kCaption, kIcon, desktopExec(program, arguments))
        .toUtf8();
}

QByteArray nautilusScript(const QString& program, const QStringList& arguments)
{
    // The selection arrives as arguments and goes on as they are.
    return QStringLiteral("#!/bin/sh\n"
                          "# Teliq Veridon: scans the selected file or folder in its window.\n"
                          "exec %1 \"$@\"\n")
        .arg(shellCommand(program, arguments))
        .toUtf8();
}

QByteArray nemoAction(const QString& program, const QStringList& arguments)
{
    // The Exec value is quoted for the shell and then given key-file escaping, because it sits in
    // a key file. Extensions any;dir offers the action for files and for folders.
    return QStringLiteral("[Nemo Action]\n"
                          "Name=%1\n"
                          "Comment=%2\n"
                          "Exec=%3 %F\n"
                          "Icon-Name=%4\n"
                          "Selection=s\n"
                          "Extensions=any;dir;\n")
        .arg(kCaption, kComment, keyFileValue(shellCommand(program, arguments)), kIcon)
        .toUtf8();
}

QByteArray thunarAction(const QString& program, const QStringList& arguments)
{
    // Only the command comes from outside, so only it is XML-escaped. The constants inserted here
    // hold no XML special characters.
    return QStringLiteral("<action>\n"
                          "\t<icon>%1</icon>\n"
                          "\t<name>%2</name>\n"
                          "\t<submenu></submenu>\n"
                          "\t<unique-id>%3</unique-id>\n"
                          "\t<command>%4 %f</command>\n"
                          "\t<description>%5</description>\n"
                          "\t<range></range>\n"
                          "\t<patterns>*</patterns>\n"
                          "\t<directories/>\n"
                          "\t<audio-files/>\n"
                          "\t<image-files/>\n"
                          "\t<other-files/>\n"
                          "\t<text-files/>\n"
                          "\t<video-files/>\n"
                          "</action>\n")
        .arg(kIcon, kCaption, FileManagerEntries::kThunarId,
             xmlText(shellCommand(program, arguments)), kComment)
        .toUtf8();
}

// Thunar is not listed here, because its action lives in a shared file that is handled separately.
const OwnEntry kOwnEntries[] = {
    {true, "kio/servicemenus", "teliq-veridon-scan.desktop", 0755, dolphinMenu},
    {true, "nautilus/scripts", "Scan with Teliq Veridon", 0755, nautilusScript},
    {true, "nemo/actions", "teliq-veridon-scan.nemo_action", 0644, nemoAction},
};

void checkCommand(const QString& program, const QStringList& arguments)
{
    // File managers read % as their own field codes and no format here holds
    // a control character.
    for (const QString& word : QStringList{program} + arguments)
        for (const QChar c : word)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'%')
                throw std::runtime_error(
                    QStringLiteral("%1: a file manager cannot start a command with this word")
                        .arg(word)
                        .toStdString());
}

// Runs every step, then reports the first failure.
class Steps
{
public:
    void run(const std::function<void()>& step)
    {
        // Only std::exception is caught, and later steps still run after a failure.
        try {
            step();
        } catch (const std::exception& e) {
            if (m_firstError.empty())
                m_firstError = e.what();
        }
    }
    void finish() const
    {
        if (!m_firstError.empty())
            throw std::runtime_error(m_firstError);
    }

private:
    std::string m_firstError;
};

qsizetype lastIndexBefore(const QByteArray& text, const QByteArray& what, qsizetype before)
{
    // The guard exists because lastIndexOf given -1 searches from the end, which would find a
    // match after `before`.
    return before <= 0 ? -1 : text.lastIndexOf(what, before - 1);
}

} // namespace

const QString FileManagerEntries::kThunarId = QStringLiteral("teliq-veridon-scan");

FileManagerEntries::FileManagerEntries(QString dataHome, QString configHome)
    : m_dataHome(std::move(dataHome)), m_configHome(std::move(configHome))
{
}

QByteArray FileManagerEntries::withThunarAction(const QByteArray& uca, const QByteArray& action)
{
    const QByteArray id = "<unique-id>" + kThunarId.toUtf8() + "</unique-id>";
    QByteArray text = uca;
    // Take out every action element that carries our id, with its line end.
    for (qsizetype at = text.indexOf(id); at >= 0; at = text.indexOf(id)) {
        const qsizetype start = lastIndexBefore(text, "<action>", at);
        const qsizetype end = text.indexOf("</action>", at);
        // The action must be the nearest <action> before the id, with no </action> in between. In
        // "<action>...</action><unique-id>..." the id lies outside any element, so the method
        // throws.
        if (start < 0 || end < 0 || lastIndexBefore(text, "</action>", at) > start)
            throw std::runtime_error("uca.xml: our action is not inside an <action> element");
        qsizetype stop = end + qsizetype(qstrlen("</action>"));
        // One line feed after the element is removed with it, so no blank line is left behind.
        if (stop < text.size() && text[stop] == '\n')
            ++stop;
        text.remove(start, stop - start);
    }
    if (action.isEmpty())
        return text;
    // The last </actions> is used, so the action goes in just before the closing tag.
    const qsizetype close = text.lastIndexOf("</actions>");
    if (close < 0)
        throw std::runtime_error("uca.xml: no </actions> to add our action before");
    // In "<actions></actions>" the tag is not at a line start, so a line feed is put first and the
    // action gets its own line.
    const bool atLineStart = close == 0 || text[close - 1] == '\n';
    text.insert(close, atLineStart ? action : '\n' + action);
    return text;
}

void FileManagerEntries::install(const QString& program, const QStringList& arguments)
{
    checkCommand(program, arguments);
    Steps steps;
    for (const OwnEntry& own : kOwnEntries) {
        steps.run([&] {
            const QString name = QString::fromUtf8(own.name);
            // install passes true and uses the result without a check, whereas remove passes false
            // and handles a null folder.
            const auto folder = UserFolder::open(own.inData ? m_dataHome : m_configHome,
                                                 QString::fromUtf8(own.folder), true);
            const QByteArray wanted = own.text(program, arguments);
            // A missing or unreadable file compares unequal and is written; a file with the same
            // text is left alone.
            if (folder->read(name, kMaxUcaSize) != wanted)
                folder->write(name, wanted, own.mode);
        });
    }
    steps.run([&] {
        // Only a Thunar that keeps its own actions: a uca.xml written here
        // would hide the system's default actions from it.
        const auto folder = UserFolder::open(m_configHome, QStringLiteral("Thunar"), false);
        const std::optional<QByteArray> uca =
            folder ? folder->read(QStringLiteral("uca.xml"), kMaxUcaSize) : std::nullopt;
        if (!uca)
            return;
        // Any older copy of the action is replaced, so a changed command updates it.
        const QByteArray wanted = withThunarAction(*uca, thunarAction(program, arguments));
        if (wanted != *uca)
            folder->write(QStringLiteral("uca.xml"), wanted, 0644);
    });
    steps.finish();
}

void FileManagerEntries::remove()
{
    Steps steps;
    for (const OwnEntry& own : kOwnEntries) {
        steps.run([&] {
            const auto folder = UserFolder::open(own.inData ? m_dataHome : m_configHome,
                                                 QString::fromUtf8(own.folder), false);
            if (folder)
                folder->remove(QString::fromUtf8(own.name));
        });
    }
    steps.run([&] {
        const auto folder = UserFolder::open(m_configHome, QStringLiteral("Thunar"), false);
        const std::optional<QByteArray> uca =
            folder ? folder->read(QStringLiteral("uca.xml"), kMaxUcaSize) : std::nullopt;
        if (!uca)
            return;
        // An empty action means removal only.
        const QByteArray wanted = withThunarAction(*uca, {});
        if (wanted != *uca)
            folder->write(QStringLiteral("uca.xml"), wanted, 0644);
    });
    steps.finish();
}

std::unique_ptr<ContextMenuEntry> createContextMenuEntry()
{
    return std::make_unique<FileManagerEntries>(xdgDataHome(), xdgConfigHome());
}

} // namespace veridon
