// veridon-defs: builds, lists, extracts and verifies definition archives.
#include "cli/common/ArgumentWords.h"
#include "cli/common/PrintLine.h"
#include "cli/defs/HashOrder.h"
#include "store/DefinitionArchive.h"
#include "store/EZLBArchive.h"
#include "store/TZLBArc2.h"
#include "store/TextCodec.h"
#include "store/ZLBCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>

using namespace veridon;
using namespace veridon::cli;

namespace {

// Exit statuses: 0 for success, 1 when verify finds a fault in an archive, and 2 for usage or
// archive errors reported on standard error.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitError = 2;

// Maps an entry's StorageMethod to the label that list prints; any value other than the four
// handled cases prints as "unknown".
const char* methodName(int method)
{
    switch (method) {
    case ArchiveEntry::Compressed:
        return "deflated";
    case ArchiveEntry::Stored:
        return "stored";
    case ArchiveEntry::CompressedEncrypted:
        return "deflated+encrypted";
    case ArchiveEntry::StoredEncrypted:
        return "stored+encrypted";
    }
    return "unknown";
}

// Options are taken out of the words before the positional count is checked, so they may stand
// anywhere on the line; the password falls back to kDefinitionPassword.
int pack(ArgumentWords& args)
{
    const QString password =
        args.takeValue(QStringLiteral("--password")).value_or(kDefinitionPassword);
    const bool plain = args.takeFlag("--plain");
    const bool force = args.takeFlag("--force");
    args.expectNoOptions();
    if (args.words.size() != 2)
        throw UsageError("usage: veridon-defs pack DIR ARCHIVE [--password P] [--plain] [--force]");
    const QString dir = args.words[0];
    const QString target = QFileInfo(args.words[1]).absoluteFilePath();
    if (!QFileInfo(dir).isDir())
        throw UsageError(dir.toStdString() + " is not a folder");
    // This check runs before the .building file is touched, so a refused overwrite leaves the
    // folder exactly as it was.
    if (QFileInfo::exists(target) && !force) {
        TZLBArc2 probe;
        probe.CreateArchive(target); // fails with the component's own message
    }

    // Built beside the target and renamed over it at the end, so an existing
    // archive stays whole until the new one is complete.
    const QString building = target + QStringLiteral(".building");
    // A leftover .building file from an earlier run is removed first, so CreateArchive starts on a
    // fresh path.
    QFile::remove(building);
    try {
        TZLBArc2 archive;
        // The cipher is attached and the password set before the archive is created, so every
        // member added below with encryption requested uses them.
        ZLBCipher::attachTo(archive);
        archive.Password = password;
        archive.CreateArchive(building);
        const QFileInfoList files =
            QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        // The empty-folder refusal sits inside the try, so the catch below still deletes the
        // partly created archive.
        if (files.isEmpty())
            throw UsageError(dir.toStdString() + " holds no files");
        for (const QFileInfo& file : files) {
            QFile source(file.absoluteFilePath());
            if (!source.open(QIODevice::ReadOnly))
                throw UsageError("cannot read " + file.absoluteFilePath().toStdString());
            // The third argument requests encryption unless --plain was given.
            archive.AddFromStream(file.fileName(), source, !plain);
        }
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // The error_code overload reports failure instead of throwing, so the .building file can still
    // be cleaned up; the rename replaces an existing target file only at this last step.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(building).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    if (error) {
        QFile::remove(building);
        throw UsageError("cannot replace " + target.toStdString() + ": " + error.message());
    }
    return kExitOk;
}

// The archive is opened with OpenArchive and no Password set, unlike extract and verify, which go
// through openDefinitionArchive with a password.
int list(ArgumentWords& args)
{
    args.expectNoOptions();
    if (args.words.size() != 1)
        throw UsageError("usage: veridon-defs list ARCHIVE");
    TZLBArc2 archive;
    archive.OpenArchive(args.words[0]);
    for (const ArchiveEntry& e : archive.entryList())
        std::printf("%-32s %12lld  %-18s  %08X\n", e.fullName().toLocal8Bit().constData(),
                    static_cast<long long>(e.ContentSize), methodName(e.StorageMethod),
                    unsigned(e.MemberCRC));
    return kExitOk;
}

int extract(ArgumentWords& args)
{
    const QString password =
        args.takeValue(QStringLiteral("--password")).value_or(kDefinitionPassword);
    // Either -o or --output names the output file; without one, the content goes to standard
    // output.
    const std::optional<QString> output = args.takeValue({"-o", "--output"});
    args.expectNoOptions();
    if (args.words.size() != 2)
        throw UsageError("usage: veridon-defs extract ARCHIVE MEMBER [--password P] [-o FILE]");
    TZLBArc2 archive;
    openDefinitionArchive(archive, args.words[0], password);
    const QByteArray content = archive.ExtractToMemory(args.words[1]);
    if (output) {
        QFile out(*output);
        // Truncate keeps no tail of a longer old file, and a short write or a failed flush counts
        // as a failure.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(content) != content.size() || !out.flush())
            throw UsageError("cannot write " + output->toStdString());
    } else if (std::fwrite(content.constData(), 1, std::size_t(content.size()), stdout) !=
               std::size_t(content.size())) {
        throw UsageError("cannot write to standard output");
    }
    return kExitOk;
}

// Checks one archive; prints what is wrong and returns whether all is well.
bool verifyOne(const QString& path, const QString& password)
{
    // A missing file is an error for the whole run, caught in main with status 2, whereas an
    // archive that fails to open is only printed and returns false.
    if (!QFileInfo(path).isFile())
        throw EZLBArchive(QStringLiteral("Archive file not found"));
    TZLBArc2 archive;
    // The archive CRC check is on while the archive opens; the member CRC check is turned on after
    // a successful open and is in force for each ExtractToMemory below.
    archive.VerifyArchiveCRC = true;
    try {
        // On an open failure, the path and message go to standard output and this archive's check
        // ends; verify still goes on with the remaining archives.
        openDefinitionArchive(archive, path, password);
    } catch (const EZLBArchive& e) {
        printLine(stdout, path + QStringLiteral(": ") + e.message());
        return false;
    }
    archive.VerifyFileCRC = true;
    bool ok = true;
    // The loop walks a copy of entryList() rather than the archive's own list while members are
    // extracted.
    for (const ArchiveEntry& entry : std::vector<ArchiveEntry>(archive.entryList())) {
        const QString name = entry.fullName();
        try {
            const QByteArray content = archive.ExtractToMemory(name);
            // Only members whose names start with "Hash" and end with ".db", in any case, get the
            // order check; for example, "hashes.DB" is checked but "MD5Hash.db" is not.
            if (entry.MemberName.startsWith(QStringLiteral("Hash"), Qt::CaseInsensitive) &&
                entry.MemberName.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive)) {
                const QStringList lines = decodeLines(content);
                // The number returned is 1-based, hence the -1 when quoting the line; for example,
                // a result of 3 quotes lines[2].
                if (const auto bad = firstLineOutOfOrder(lines)) {
                    printLine(stdout, QStringLiteral("%1: %2: line %3 is out of MD5 order: %4")
                                          .arg(path, name)
                                          .arg(*bad)
                                          .arg(lines[*bad - 1]));
                    ok = false;
                }
            }
        } catch (const EZLBArchive& e) {
            printLine(stdout,
                      path + QStringLiteral(": ") + name + QStringLiteral(": ") + e.message());
            ok = false;
        }
    }
    // The OK line appears only when nothing was reported for this archive.
    if (ok)
        printLine(stdout, QStringLiteral("%1: OK (%2 members)").arg(path).arg(archive.Count()));
    return ok;
}

int verify(ArgumentWords& args)
{
    const QString password =
        args.takeValue(QStringLiteral("--password")).value_or(kDefinitionPassword);
    args.expectNoOptions();
    if (args.words.isEmpty())
        throw UsageError("usage: veridon-defs verify ARCHIVE... [--password P]");
    bool ok = true;
    for (const QString& path : args.words)
        ok = verifyOne(path, password) && ok;
    return ok ? kExitOk : kExitFailed;
}

void printHelp()
{
    std::fputs("Usage:\n"
               "  veridon-defs pack DIR ARCHIVE [--password P] [--plain] [--force]\n"
               "      every file of DIR becomes a member of that name, encrypted with P\n"
               "      (default: the definitions password) unless --plain\n"
               "  veridon-defs list ARCHIVE\n"
               "      one line per member: name, size, storage method, CRC\n"
               "  veridon-defs extract ARCHIVE MEMBER [--password P] [-o FILE]\n"
               "      the member's content to standard output or FILE\n"
               "  veridon-defs verify ARCHIVE... [--password P]\n"
               "      checks the archive and member CRCs and the MD5 order of Hash*.db members;\n"
               "      exit status 0 when all is well, 1 otherwise\n"
               "Errors are reported on standard error with exit status 2.\n",
               stdout);
}

} // namespace

// help, --help and -h print the help with status 0; no words at all print it too, but with status
// 2, as a usage error.
int main(int argc, char** argv)
{
    ArgumentWords args = ArgumentWords::of(argc, argv);
    try {
        if (args.words.isEmpty() || args.words.first() == u"help" ||
            args.words.first() == u"--help" || args.words.first() == u"-h") {
            printHelp();
            return args.words.isEmpty() ? kExitError : kExitOk;
        }
        // The command word is removed, so each handler sees only its own arguments.
        const QString command = args.words.takeFirst();
        if (command == u"pack")
            return pack(args);
        if (command == u"list")
            return list(args);
        if (command == u"extract")
            return extract(args);
        if (command == u"verify")
            return verify(args);
        throw UsageError("unknown command " + command.toStdString() + "; see --help");
    } catch (const EZLBArchive& e) {
        // Standard output is flushed before the error is written, so earlier output comes first
        // when both streams go to the same place.
        std::fflush(stdout);
        printLine(stderr,
                  QStringLiteral("veridon-defs: ") +
                      QString(e.message()).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        return kExitError;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "veridon-defs: %s\n", e.what());
        return kExitError;
    }
}
