#include "app/TSetting.h"

#include "app/AnsiText.h"
#include "engine/signatures/DefinitionMembers.h"
#include "platform/FileLock.h"
#include "platform/HostFiles.h"
#include "store/QuarantineStore.h"
#include "store/TExtIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <exception>
#include <variant>

namespace veridon {
namespace {

// Far above any config.ini this program or a person writes.
constexpr qint64 kMaxConfigSize = 1 << 20;

using FieldRef =
    std::variant<bool TSetting::*, int TSetting::*, QString TSetting::*, QDateTime TSetting::*>;

// A stored field: its section and key, the member it fills, the value of a
// missing key, and whether Save writes it. The table's order is the order of
// reading and of writing.
struct Field
{
    const char* section;
    const char* key;
    FieldRef member;
    const char* defaultText;
    bool saved = true;
};

// "Setting" and "setting" name one section, "signissafe" and "SignIsSafe" one
// key: a field listed twice is read twice, and the later reading counts.
const Field kFields[] = {
    {"Setting", "signissafe", &TSetting::SignIsSafe, "1"},
    {"Setting", "showsafe", &TSetting::ShowSafe, "1"},
    {"Setting", "SystemProtectOn", &TSetting::SystemProtectOn, "0"},
    {"Setting", "FileProtectOn", &TSetting::FileProtectOn, "1"},
    // A missing last scan reads as the never-scanned mark, so the reading goes on.
    {"Statistics", "LastScan", &TSetting::LastScan, TSetting::kNeverScanned},
    {"Statistics", "LastInjectsFound", &TSetting::LastInjectsFound, "0"},
    {"Statistics", "TotalScans", &TSetting::TotalScans, "0"},
    {"Statistics", "TotalInjectsFound", &TSetting::TotalInjectsFound, "0"},
    {"Statistics", "ObjectsQuarantined", &TSetting::ObjectsQuarantined, "0"},
    {"Statistics", "LastUpdate", &TSetting::LastUpdate, TSetting::kNeverScanned, false},
    {"setting", "MinimizeToTray", &TSetting::MinimizeToTray, "1"},
    {"setting", "AutoRun", &TSetting::AutoRun, "1"},
    {"setting", "ContextORVEL", &TSetting::ContextORVEL, "1"},
    {"setting", "ContextPowerDelete", &TSetting::ContextPowerDelete, "1"},
    {"setting", "showballoon", &TSetting::ShowBalloon, "1"},
    {"setting", "SignIsSafe", &TSetting::SignIsSafe, "1"},
    {"setting", "ShowSafe", &TSetting::ShowSafe, "1"},
    {"setting", "ProtectLevel", &TSetting::ProtectLevel, "High"},
    {"setting", "DOGEnable", &TSetting::DOGEnable, "1"},
    {"setting", "Transparency", &TSetting::Transparency, "0"},
    {"setting", "Language", &TSetting::Language, "English"},
    {"Scan", "AutoScan", &TSetting::AutoScan, "1"},
    {"Scan", "AutoScanMethod", &TSetting::AutoScanMethod, "0"},
    {"Scan", "AutoPath", &TSetting::AutoPath, ""},
    {"Scan", "ScanAllFiles", &TSetting::ScanAllFiles, "0"},
    {"Scan", "QuarantineRemove", &TSetting::QuarantineRemove, "1"},
    {"Scan", "ScanPriority", &TSetting::ScanPriority, "1"},
    {"Scan", "ScanMaxFilesize", &TSetting::ScanMaxFilesize, "10"},
    {"Update", "UpdateMode", &TSetting::UpdateMode, "2"},
    {"Update", "ShowBalloon", &TSetting::ShowBalloon, "1"},
    {"Update", "EnableProxy", &TSetting::EnableProxy, "0"},
    {"Update", "Host", &TSetting::Host, ""},
    {"Update", "port", &TSetting::Port, ""},
    {"Update", "UserName", &TSetting::UserName, ""},
    {"Update", "PW", &TSetting::PW, ""},
};

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

std::optional<int> parseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Puts a stored text into its member; false when the text is no value of the
// member's type (the member is then unchanged). Booleans are integers, true
// when not 0.
bool assign(TSetting& settings, const FieldRef& member, const QString& text)
{
    return std::visit(Overloaded{
                          [&](bool TSetting::*m) {
                              const auto number = parseInteger(text);
                              if (number)
                                  settings.*m = *number != 0;
                              return number.has_value();
                          },
                          [&](int TSetting::*m) {
                              const auto number = parseInteger(text);
                              if (number)
                                  settings.*m = *number;
                              return number.has_value();
                          },
                          [&](QString TSetting::*m) {
                              settings.*m = text;
                              return true;
                          },
                          [&](QDateTime TSetting::*m) {
                              const auto time = TSetting::parseDateTime(text);
                              if (time)
                                  settings.*m = *time;
                              return time.has_value();
                          },
                      },
                      member);
}

QString storedText(const TSetting& settings, const FieldRef& member)
{
    return std::visit(
        Overloaded{
            [&](bool TSetting::*m) { return QString(settings.*m ? u'1' : u'0'); },
            [&](int TSetting::*m) { return QString::number(settings.*m); },
            [&](QString TSetting::*m) { return settings.*m; },
            [&](QDateTime TSetting::*m) { return TSetting::formatDateTime(settings.*m); },
        },
        member);
}

// Clearing the read-only mark: the owner may read and write the file. Only a
// regular file is touched, never through a link: the file a link points to is
// not ours to change (a save replaces the link itself).
void makeWritable(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return;
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if ((info.permissions() & owner) != owner)
        QFile::setPermissions(path, info.permissions() | owner);
}

// The file's current text, with its other lines, to read or to write into.
// Nothing when something other than a regular file we may read is there: it
// is then neither read nor replaced.
// `stored`, when given, receives the file's bytes (nothing for a missing file).
std::optional<TExtIniFile> currentFile(const QString& path,
                                       std::optional<QByteArray>* stored = nullptr)
{
    makeWritable(path);
    QByteArray bytes;
    try {
        bytes = readHostFile(path, kMaxConfigSize);
        if (stored)
            *stored = bytes;
    } catch (const HostFileError& e) {
        if (e.cause() != HostFileError::Cause::Missing)
            return std::nullopt;
    }
    TExtIniFile ini(IniLayout::Profile);
    ini.loadFromBytes(bytes);
    return ini;
}

// Serialises read-modify-write of config.ini between processes (the window,
// scans from a terminal or a timer). Where no lock can be had (a data folder we
// cannot write) the caller goes on unlocked: its write fails there anyway.
QString lockPathOf(const QString& configPath)
{
    return configPath + QStringLiteral(".lock");
}

} // namespace

TSetting::TSetting(const OwnPaths& paths, Environment& environment)
    : m_configPath(QDir(paths.dataDir).filePath(QString::fromLatin1(kFileName))), m_paths(paths),
      m_environment(environment),
      m_language(QString::fromLatin1(TLanguage::kPrefix),
                 QDir(paths.programDir).filePath(QStringLiteral("Language")))
{
    for (const Field& field : kFields)
        assign(*this, field.member, QString::fromLatin1(field.defaultText));
    QDir().mkpath(paths.dataDir);
}

QString TSetting::formatDateTime(const QDateTime& time)
{
    return QuarantineStore::formatDealTime(time);
}

std::optional<QDateTime> TSetting::parseDateTime(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QDateTime TSetting::neverScanned()
{
    return *parseDateTime(QString::fromLatin1(kNeverScanned));
}

void TSetting::Load()
{
    readDefinitionValues();
    const int saved = ObjectsQuarantined;
    ObjectsQuarantined = -1;
    countQuarantined();
    const int counted = ObjectsQuarantined;
    ObjectsQuarantined = saved;
    readStored();
    // What the store holds now outweighs the count saved at the last removal.
    if (counted >= 0)
        ObjectsQuarantined = counted;
    selectLanguage();
}

bool TSetting::Save() const
{
    const FileLock lock(lockPathOf(m_configPath), FileLock::Failure::GoOn);
    return saveUnlocked();
}

bool TSetting::update(const std::function<void(TSetting&)>& change)
{
    const FileLock lock(lockPathOf(m_configPath), FileLock::Failure::GoOn);
    readStored();
    change(*this);
    return saveUnlocked();
}

void TSetting::normalise()
{
    if (AutoScanMethod < 0 || AutoScanMethod > 2)
        AutoScanMethod = 0;
    if (ScanPriority < 0 || ScanPriority > 2)
        ScanPriority = 0;
    if (ScanMaxFilesize != 10 && ScanMaxFilesize != 20 && ScanMaxFilesize != 50 &&
        ScanMaxFilesize != 100)
        ScanMaxFilesize = 10;
}

void TSetting::selectLanguage()
{
    const QString english = QStringLiteral("English");
    const QStringList& known = m_language.identifiers();
    // A name in other letter case is the language of that name, spelled as its file is.
    const auto it = std::find_if(known.begin(), known.end(), [&](const QString& identifier) {
        return identifier.compare(Language, Qt::CaseInsensitive) == 0;
    });
    if (it != known.end())
        Language = *it;
    else if (known.contains(english))
        Language = english;
    m_language.LoadLanguage(Language);
}

void TSetting::countQuarantined()
{
    try {
        QuarantineStore store(QuarantineStore::folderOf(m_paths.stateFolder()), m_environment);
        store.ensureIndex();
        ObjectsQuarantined = int(store.List().size());
    } catch (const std::exception&) {
        // The count stays.
    }
}

void TSetting::readDefinitionValues()
{
    try {
        TExtIniFile info;
        info.loadFromBytes(definitionMemberReader(m_paths)(QStringLiteral("Addition.def"),
                                                           QStringLiteral("info.db")));
        const QString main = QStringLiteral("main");
        const QString zero = QStringLiteral("0");
        DefinitionVersion = info.readString(main, QStringLiteral("Version"), zero);
        DefinitionDate = info.readString(main, QStringLiteral("Date"), zero);
        DefinitionCount = info.readString(main, QStringLiteral("FP"), zero);
    } catch (const std::exception&) {
        // No or broken update archive: the values stay.
    }
}

void TSetting::readStored()
{
    const std::optional<TExtIniFile> file = currentFile(m_configPath);
    if (!file)
        return;
    for (const Field& field : kFields) {
        const QString defaultText = QString::fromLatin1(field.defaultText);
        QString text = file->readString(QString::fromLatin1(field.section),
                                        QString::fromLatin1(field.key), defaultText);
        const bool isTime = std::holds_alternative<QDateTime TSetting::*>(field.member);
        if (isTime && text.trimmed().isEmpty())
            text = defaultText;
        if (assign(*this, field.member, text))
            continue;
        // A time that does not parse ends the reading: it and every later
        // field keep their values. A number that is no number takes its default.
        if (isTime)
            return;
        assign(*this, field.member, defaultText);
    }
}

bool TSetting::saveUnlocked() const
{
    std::optional<QByteArray> stored;
    std::optional<TExtIniFile> file = currentFile(m_configPath, &stored);
    if (!file)
        return false;
    for (const Field& field : kFields)
        if (field.saved)
            file->writeString(QString::fromLatin1(field.section), QString::fromLatin1(field.key),
                              storedText(*this, field.member));
    const QByteArray bytes = encodeAnsiText(file->toText());
    // The same bytes again would cost a flush to disk for nothing (every run
    // saves at its start).
    if (bytes == stored)
        return true;
    try {
        replaceHostFile(m_configPath, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace veridon
