/*
 * Runs the built veridon-scan executable against fixture prefixes and checks the output of its env
 * and reg query commands. scan starts the program with the given arguments, waits up to 30 s and
 * collects the exit code and both output streams. Each test fills a FixturePrefix first and passes
 * its path through --prefix, so the fixture must be complete before the run.
 */
#include "support/FixturePrefix.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using veridon::test::FixturePrefix;

namespace {

// Keeps exitCode at -1 when the run does not finish in time, a value no test expects, so a hang
// fails the assertions instead of passing them.
struct ScanResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

ScanResult scan(const QStringList& args)
{
    QProcess process;
    process.start(VERIDON_SCAN_EXE, args);
    ScanResult run;
    // waitForFinished also returns false when the program cannot be started at all, so a missing
    // executable gives the same -1 result with empty output.
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(EnvCommand, ShowsPrefixDrivesVersionAndFolders)
{
    FixturePrefix prefix;
    prefix.addStandardLayout(QStringLiteral("ann"));
    const ScanResult run = scan({QStringLiteral("--prefix"), prefix.path(), QStringLiteral("env")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Prefix: ") + prefix.path()));
    EXPECT_TRUE(run.out.contains(QStringLiteral("version 6.1")));
    // Four backslashes in the source become one literal backslash in the output. The drive row
    // reads two spaces, C:\, spaces, a host path ending in /drive_c, spaces, then fixed.
    EXPECT_TRUE(
        run.out.contains(QRegularExpression(QStringLiteral("\n  C:\\\\ +\\S+/drive_c +fixed"))))
        << run.out.toStdString();
    // Z: maps to the host root, so its row shows / followed by a space.
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("\n  Z:\\\\ +/ "))));
    EXPECT_TRUE(run.out.contains(
        QRegularExpression(QStringLiteral("System folder +C:\\\\windows\\\\system32\n"))));
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        QStringLiteral("Application Data \\(26\\) +C:\\\\users\\\\ann\\\\AppData\\\\Roaming\n"))));
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("My Pictures \\(39\\) +-\n"))));

    // A prefix folder that does not exist must not give status 0; this test leaves the exact code
    // open.
    EXPECT_NE(scan({QStringLiteral("--prefix"), prefix.path() + QStringLiteral("/missing"),
                    QStringLiteral("env")})
                  .exitCode,
              0);
}

TEST(RegCommand, QueriesKeysAndValuesLikeRegExe)
{
    FixturePrefix prefix;
    // In the fixture text, str(2) and str(7) come out as REG_EXPAND_SZ and REG_MULTI_SZ in the
    // expected listing below.
    prefix.addRegistryText(QStringLiteral(R"(
[HKLM\Software\Vendor]
@="default text"
"Path"=str(2):"%SystemRoot%\\x"
"Count"=dword:0000002a
"Blob"=hex:01,ab
"List"=str(7):"a\0b\0"
[HKLM\Software\Vendor\Sub One]
"x"="1"
)"));
    const ScanResult all =
        scan({QStringLiteral("--prefix"), prefix.path(), QStringLiteral("reg"),
              QStringLiteral("query"), QStringLiteral("hklm\\software\\vendor")});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    // The root abbreviation is expanded, but the rest of the key echoes the query's case. Values
    // are indented by four spaces with four-space separators. Dword 0000002a prints as 0x2a, hex
    // 01,ab as 01AB, and the multi-string drops its final terminator. A subkey follows after a
    // blank line, in its stored case.
    EXPECT_EQ(all.out, QStringLiteral("\nHKEY_LOCAL_MACHINE\\software\\vendor\n"
                                      "    (Default)    REG_SZ    default text\n"
                                      "    Path    REG_EXPAND_SZ    %SystemRoot%\\x\n"
                                      "    Count    REG_DWORD    0x2a\n"
                                      "    Blob    REG_BINARY    01AB\n"
                                      "    List    REG_MULTI_SZ    a\\0b\n"
                                      "\n"
                                      "HKEY_LOCAL_MACHINE\\software\\vendor\\Sub One\n"));

    // The value name matches without regard to case, so count finds Count, and only that value is
    // listed, followed by a closing blank line.
    const ScanResult one = scan(
        {QStringLiteral("--prefix"), prefix.path(), QStringLiteral("reg"), QStringLiteral("query"),
         QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Vendor"), QStringLiteral("count")});
    ASSERT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.out,
              QStringLiteral(
                  "\nHKEY_LOCAL_MACHINE\\Software\\Vendor\n    Count    REG_DWORD    0x2a\n\n"));

    // A missing key and a missing value under an existing key both end with status 1 and the same
    // message on stderr.
    for (const QStringList& missing :
         {QStringList{QStringLiteral("HKLM\\Software\\Nothing")},
          QStringList{QStringLiteral("HKLM\\Software\\Vendor"), QStringLiteral("nothing")}}) {
        const ScanResult run = scan(QStringList{QStringLiteral("--prefix"), prefix.path(),
                                                QStringLiteral("reg"), QStringLiteral("query")} +
                                    missing);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(
            run.err.contains(QStringLiteral("unable to find the specified registry key or value")));
    }
    // An unknown root name is a usage error with status 2, unlike a missing key, which gives 1.
    EXPECT_EQ(scan({QStringLiteral("--prefix"), prefix.path(), QStringLiteral("reg"),
                    QStringLiteral("query"), QStringLiteral("HKXX\\Software")})
                  .exitCode,
              2);
}
