/*
 * Checks that countSecurityHoles loads gapScan.so from the given folder. A missing library or one
 * that cannot be loaded gives nullopt, and a library without the export gives 0. The fixture
 * library returns the count set in VERIDON_FIXTURE_HOLES.
 */
#include "platform/SecurityHoles.h"

#include "support/TempDir.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using veridon::test::TempDir;

TEST(SecurityHoles, CountedByThePlugInOfTheProgramFolder)
{
    TempDir dir;
    const QString library = securityHolesLibrary(dir.path());
    EXPECT_EQ(library, dir.file(QStringLiteral("gapScan.so")));
    EXPECT_EQ(countSecurityHoles(dir.path()), std::nullopt);

    // Copies in the fixture library whose path the build provides.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VERIDON_GAPSCAN_FIXTURE), library));
    ::setenv("VERIDON_FIXTURE_HOLES", "7", 1);
    EXPECT_EQ(countSecurityHoles(dir.path()), 7);
    ::setenv("VERIDON_FIXTURE_HOLES", "0", 1);
    EXPECT_EQ(countSecurityHoles(dir.path()), 0);
    ::unsetenv("VERIDON_FIXTURE_HOLES");

    // Loaded, but without the export: nothing counted, so 0.
    QFile::remove(library);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VERIDON_GAPSCAN_WITHOUT_EXPORT), library));
    EXPECT_EQ(countSecurityHoles(dir.path()), 0);

    // What cannot be loaded counts nothing.
    QFile::remove(library);
    dir.write(QStringLiteral("gapScan.so"), "not a library");
    EXPECT_EQ(countSecurityHoles(dir.path()), std::nullopt);
    QFile::remove(library);
    // A FIFO at the library path also counts as a library that cannot be loaded.
    ASSERT_EQ(::mkfifo(QFile::encodeName(library).constData(), 0600), 0);
    EXPECT_EQ(countSecurityHoles(dir.path()), std::nullopt);
}
