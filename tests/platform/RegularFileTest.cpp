/*
 * Runs readRegularFile through a table of cases, each of which creates something at one path and
 * reads it with a size bound. A regular file up to the bound is read, and a path with nothing
 * behind it is Missing. A FIFO, a device, a folder or a file over the bound is Refused, and links
 * are followed to their target.
 */
#include "platform/RegularFile.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using veridon::test::TempDir;
using Outcome = veridon::RegularFileRead::Outcome;

TEST(RegularFile, ReadsOnlyRegularFilesWithinTheirBound)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("f"));
    struct Case
    {
        const char* name;
        std::function<void()> make;
        qint64 bound;
        Outcome outcome;
        QByteArray bytes;
    };
    // The bound is inclusive: the same 10-byte file is read with bound 10 and refused with bound
    // 9.
    const Case cases[] = {
        {"missing", [] {}, 10, Outcome::Missing, {}},
        {"a file", [&] { dir.write("f", "0123456789"); }, 10, Outcome::Read, "0123456789"},
        {"an empty file", [&] { dir.write("f", ""); }, 0, Outcome::Read, {}},
        {"a file one byte over", [&] { dir.write("f", "0123456789"); }, 9, Outcome::Refused, {}},
        {"a link to a file",
         [&] {
             dir.write("target", "linked");
             QFile::link(dir.file("target"), path);
         },
         10, Outcome::Read, "linked"},
        {"a dangling link",
         [&] { QFile::link(dir.file("nowhere"), path); },
         10,
         Outcome::Missing,
         {}},
        {"a FIFO",
         [&] { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         10,
         Outcome::Refused,
         {}},
        {"a link to /dev/zero",
         [&] { QFile::link("/dev/zero", path); },
         1 << 20,
         Outcome::Refused,
         {}},
        {"a folder", [&] { dir.mkdir("f"); }, 10, Outcome::Refused, {}},
        {"a kernel file whose size reads 0",
         [&] { QFile::link("/proc/self/stat", path); },
         1 << 16,
         Outcome::Read,
         {}},
    };
    for (const Case& c : cases) {
        // Removes a file or link, then an empty folder, so each case starts from an empty path.
        QFile::remove(path);
        QDir().rmdir(path);
        c.make();
        const RegularFileRead read = readRegularFile(path, c.bound);
        EXPECT_EQ(read.outcome, c.outcome) << c.name;
        // Bytes are compared only for cases that give them; the empty file and the kernel file
        // give none.
        if (c.outcome == Outcome::Read && !c.bytes.isNull()) {
            EXPECT_EQ(read.bytes, c.bytes) << c.name;
        }
    }
    // The kernel file is read whole although its size says 0.
    EXPECT_TRUE(readRegularFile("/proc/self/stat", 1 << 16).bytes.contains(')'));
}
