/*
 * Checks how definition archives are read into SignatureSets. The shipped Core.def and
 * Addition.def load and yield a searchable digest table. A missing or damaged archive throws an
 * exception whose text names the archive and the cause. A state-directory update that is not an
 * archive gives way to the installed copy. Each test builds an OwnPaths, passes
 * definitionMemberReader(paths) to SignatureSets::load, and only afterwards queries the tables or
 * versions.
 */
#include "engine/signatures/DefinitionMembers.h"

#include "support/HostileFiles.h"
#include "support/TempDir.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace veridon;

namespace {

TEST(DefinitionMembers, ShippedDefinitionsLoadAndFindTheTestFile)
{
    SignatureSets sets;
    sets.load(definitionMemberReader(OwnPaths{VERIDON_TEST_PROGRAM_DIR}));
    // The lambda always returns false, and the build has to report success before the core table
    // can be searched.
    ASSERT_TRUE(sets.buildHashTables([] { return false; }));
    // find gives a negative index for an absent digest, which is why the index is asserted
    // non-negative before threatName reads it.
    const int eicar = sets.coreHashes().find("44d88612fea8a8f36de82e1278abb02f");
    ASSERT_GE(eicar, 0);
    EXPECT_EQ(sets.coreHashes().threatName(eicar), "EICAR-Test-File");
    // After the shipped archives are loaded, coreVersion must hold something other than the text
    // "0".
    EXPECT_NE(sets.coreVersion(), "0");
}

TEST(DefinitionMembers, FailureNamesTheArchive)
{
    test::TempDir dir;
    // Only Core.def is copied, so the load gets past it and fails on the absent Addition.def, with
    // the archive's file name leading the message.
    ASSERT_TRUE(QFile::copy(VERIDON_TEST_PROGRAM_DIR "/Core.def", dir.file("Core.def")));
    SignatureSets sets;
    try {
        sets.load(definitionMemberReader(OwnPaths{dir.path()}));
        // Reaching this line means load returned normally, which the test treats as a failure.
        FAIL() << "a missing Addition.def must end the load";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Addition.def: Archive file not found");
    }

    // A file that exists but holds plain text must also make load throw std::runtime_error.
    dir.write("Addition.def", "not an archive at all, just text of some length");
    EXPECT_THROW(sets.load(definitionMemberReader(OwnPaths{dir.path()})), std::runtime_error);
}

// A broken archive is named with what is wrong with it, never with a version
// that the bytes at its end happen to spell.
TEST(DefinitionMembers, FailureNamesTheCause)
{
    const QByteArray core = test::readAll(VERIDON_TEST_PROGRAM_DIR "/Core.def");
    ASSERT_GT(core.size(), 1000);
    // Each case names the damage, applies it to a fresh copy of Core.def, and gives the expected
    // message, in which %1 is replaced by the damaged file's path.
    const struct
    {
        const char* what;
        std::function<void(const QString&)> damage;
        std::string message;
    } cases[] = {
        {"truncated", [&](const QString& path) { QFile::resize(path, core.size() * 2 / 3); },
         "Core.def: The archive is truncated or damaged: it does not end with an archive tail"},
        {"a FIFO", [](const QString& path) { test::plant(test::Hostile::Fifo, path); },
         "Core.def: Cannot read %1: not a regular file"},
        {"a link to /dev/zero",
         [](const QString& path) { test::plant(test::Hostile::EndlessLink, path); },
         "Core.def: Cannot read %1: not a regular file"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const QString path = dir.write("Core.def", core);
        c.damage(path);
        // runBounded reports whether the load finished. Opening a FIFO for reading can block, and
        // reading /dev/zero never ends, so finished must be true. The output is "exception: " plus
        // the message, so "loaded" shows up only when load did not throw.
        const test::BoundedRun run = test::runBounded([&] {
            SignatureSets sets;
            sets.load(definitionMemberReader(OwnPaths{dir.path()}));
            return QStringLiteral("loaded");
        });
        EXPECT_TRUE(run.finished) << c.what;
        EXPECT_EQ(run.output,
                  QStringLiteral("exception: ") +
                      QString::fromStdString(c.message).replace(QLatin1String("%1"), path))
            << c.what;
    }
}

} // namespace

namespace {

// An installed program with a user's update beside it: a sound update is read,
// a damaged one gives way to the installed copy.
TEST(DefinitionMembers, DamagedUpdateFallsBackToTheInstalledCopy)
{
    test::TempDir dir;
    // lib plays the installed program directory, recognised by the kInstalledMarker file. OwnPaths
    // gets that directory, a data path and a state directory for updates.
    const QString installed = dir.mkdir(QStringLiteral("lib"));
    dir.write(QStringLiteral("lib/") + OwnPaths::kInstalledMarker, "");
    for (const char* name : {"Core.def", "Addition.def"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VERIDON_TEST_PROGRAM_DIR "/") + name,
                                installed + u'/' + QLatin1String(name)));
    OwnPaths paths{installed, dir.file(QStringLiteral("data")), dir.mkdir(QStringLiteral("state"))};

    // The update is the installed Addition.def under the name Core.def: read
    // first, it has none of Core.def's members.
    ASSERT_TRUE(QFile::copy(installed + QStringLiteral("/Addition.def"),
                            paths.inStateDir(QStringLiteral("Core.def"))));
    // The state copy is a sound archive, so it is read in place of the installed one, and the load
    // fails on its missing members instead of falling back.
    SignatureSets sets;
    EXPECT_THROW(sets.load(definitionMemberReader(paths)), std::runtime_error);

    // Replaced by text that is not an archive, the update counts as damaged, so the load falls
    // back to lib and succeeds.
    QFile::remove(paths.inStateDir(QStringLiteral("Core.def")));
    dir.write(QStringLiteral("state/Core.def"), "a download cut short");
    sets.load(definitionMemberReader(paths));
    EXPECT_NE(sets.coreVersion(), "0");
}

} // namespace
