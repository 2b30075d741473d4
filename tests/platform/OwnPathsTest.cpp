#include "platform/OwnPaths.h"

#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace veridon;

namespace {

// Restores an environment variable when the test ends.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_old.empty() ? unsetenv(m_name) : setenv(m_name, m_old.c_str(), 1); }

private:
    const char* m_name;
    std::string m_old;
};

TEST(OwnPaths, OptionBeatsEnvironmentBeatsDefault)
{
    test::TempDir dir;
    const std::string envDir = dir.file("from-env").toStdString();
    ScopedEnv program("VERIDON_PROGRAM_DIR", envDir.c_str());
    ScopedEnv data("VERIDON_DATA_DIR", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg-home");

    const OwnPaths fromEnv = OwnPaths::resolve();
    EXPECT_EQ(fromEnv.programDir, dir.file("from-env"));
    EXPECT_EQ(fromEnv.dataDir, "/tmp/xdg-home/Teliq/Teliq Veridon");

    const OwnPaths fromOption = OwnPaths::resolve(dir.file("opt/../prog/"), dir.file("data"));
    EXPECT_EQ(fromOption.programDir, dir.file("prog"));
    EXPECT_EQ(fromOption.inDataDir("config.ini"), dir.file("data/config.ini"));
}

TEST(OwnPaths, DefaultProgramFolderIsTheExecutablesFolder)
{
    ScopedEnv program("VERIDON_PROGRAM_DIR", nullptr);
    EXPECT_EQ(OwnPaths::resolve().programDir, executableDir());
    EXPECT_TRUE(executableDir().endsWith("/tests"));
}

} // namespace

namespace {

// An installed program folder (with its marker), or one its user cannot write,
// keeps the program's state in the user's data folder; a build folder keeps it
// beside the program.
TEST(OwnPaths, StateFolderOfInstalledAndBuildFolders)
{
    test::TempDir dir;
    ScopedEnv program("VERIDON_PROGRAM_DIR", nullptr);
    ScopedEnv dataHome("XDG_DATA_HOME", dir.file("share").toStdString().c_str());

    const QString build = dir.mkdir("build/bin");
    EXPECT_EQ(OwnPaths::resolve(build).stateFolder(), build);

    const QString installed = dir.mkdir("usr/lib/teliq-veridon");
    dir.write("usr/lib/teliq-veridon/" + OwnPaths::kInstalledMarker, "installed\n");
    const OwnPaths paths = OwnPaths::resolve(installed);
    EXPECT_EQ(paths.programDir, installed);
    EXPECT_EQ(paths.stateFolder(), dir.file("share/Teliq/Teliq Veridon"));
    EXPECT_EQ(paths.inStateDir("Quarantine Zone"),
              dir.file("share/Teliq/Teliq Veridon/Quarantine Zone"));

    {
        // A relative XDG_DATA_HOME is no base folder: the home's default is.
        ScopedEnv relative("XDG_DATA_HOME", "share");
        ScopedEnv home("HOME", dir.file("home").toStdString().c_str());
        EXPECT_EQ(OwnPaths::resolve(installed).stateFolder(),
                  dir.file("home/.local/share/Teliq/Teliq Veridon"));
    }

    if (geteuid() != 0) {
        const QString readOnly = dir.mkdir("readonly");
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(OwnPaths::resolve(readOnly).stateFolder(), dir.file("share/Teliq/Teliq Veridon"));
    }
}

// The user's definition update is read before the installed copy unless the
// installed one is newer (a later package); a build folder has one copy only.
TEST(OwnPaths, DefinitionCopiesInOrder)
{
    test::TempDir dir;
    ScopedEnv dataHome("XDG_DATA_HOME", dir.file("share").toStdString().c_str());
    const QString installed = dir.mkdir("lib/teliq-veridon");
    dir.write("lib/teliq-veridon/" + OwnPaths::kInstalledMarker, "");
    const QString shipped = dir.write("lib/teliq-veridon/Addition.def", "shipped");
    const OwnPaths paths = OwnPaths::resolve(installed);
    const QString update = paths.inStateDir("Addition.def");

    EXPECT_EQ(paths.definitionFiles("Addition.def"), QStringList{shipped});
    dir.write("share/Teliq/Teliq Veridon/Addition.def", "update");
    const auto touch = [](const QString& path, int daysAgo) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo),
                         QFileDevice::FileModificationTime);
    };
    touch(shipped, 10);
    touch(update, 1);
    EXPECT_EQ(paths.definitionFiles("Addition.def"), QStringList({update, shipped}));
    touch(shipped, 0);
    EXPECT_EQ(paths.definitionFiles("Addition.def"), QStringList({shipped, update}));
    // A folder in the update's place is no copy.
    dir.mkdir("share/Teliq/Teliq Veridon/Core.def");
    EXPECT_EQ(paths.definitionFiles("Core.def"), QStringList{installed + "/Core.def"});

    const QString build = dir.mkdir("build");
    EXPECT_EQ(OwnPaths::resolve(build).definitionFiles("Core.def"),
              QStringList{build + "/Core.def"});
}

} // namespace
