/*
 * Tests contextMenuScanTarget, which turns the path a context-menu scan was asked for into the
 * path actually scanned. The fixture builds a prefix holding a program and several shortcuts
 * written by shellLinkBytes: a plain target, a split base and suffix, a cut file, a folder with a
 * .lnk name, and environment-variable targets without link information. It then opens an
 * Environment over that prefix. Shortcuts that resolve give their target; every other request,
 * including hostile files planted at a shortcut's path, comes back exactly as it was asked for.
 */
#include "app/ContextMenuTarget.h"

#include "support/FixturePrefix.h"
#include "support/HostileFiles.h"
#include "support/ShellLinkWriter.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;

namespace {

class ContextMenuTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefix.addStandardLayout(); // the registry with the user's environment
        m_prefix.addFile(QStringLiteral("C:\\demo\\tool.exe"), "MZ");
        m_prefix.addFile(QStringLiteral("C:\\users\\ann\\Desktop\\Tool.lnk"),
                         shellLinkBytes({QStringLiteral("C:\\demo\\tool.exe"), {}}));
        // Stored in upper case and requested below as "wide.lnk", so the lookup must ignore letter
        // case as Windows does.
        m_prefix.addFile(QStringLiteral("C:\\users\\ann\\Desktop\\WIDE.LNK"),
                         shellLinkBytes({QStringLiteral("C:\\"), QStringLiteral("demo"), true}));
        // Only the first 100 bytes of a valid shortcut, so it cannot be parsed.
        m_prefix.addFile(QStringLiteral("C:\\users\\ann\\Desktop\\broken.lnk"),
                         shellLinkBytes({QStringLiteral("C:\\demo\\tool.exe"), {}}).left(100));
        // A folder named like a shortcut, which must be returned unchanged.
        m_prefix.addFolder(QStringLiteral("C:\\users\\ann\\Desktop\\folder.lnk"));
        m_prefix.addFile(QStringLiteral("C:\\windows\\notepad.exe"), "MZ");
        ShellLinkPlan portable;
        // Without link information the only target is the environment string, which is expanded
        // with the prefix's variables.
        portable.withLinkInfo = false;
        portable.environmentTarget = QStringLiteral("%windir%\\notepad.exe");
        m_prefix.addFile(QStringLiteral("C:\\users\\ann\\Desktop\\Notepad.lnk"),
                         shellLinkBytes(portable));
        // The same plan reused with a variable that is not defined, so expansion names nothing.
        portable.environmentTarget = QStringLiteral("%NoSuchVariable%\\notepad.exe");
        m_prefix.addFile(QStringLiteral("C:\\users\\ann\\Desktop\\unknown.lnk"),
                         shellLinkBytes(portable));
        // The environment is opened only after every file is in place.
        m_environment = m_prefix.open();
    }

    QString target(const QString& requested)
    {
        return contextMenuScanTarget(*m_environment, requested);
    }

    FixturePrefix m_prefix;
    std::unique_ptr<Environment> m_environment;
};

TEST_F(ContextMenuTargetTest, ShortcutsStandForTheirTargetsAndEverythingElseForItself)
{
    const QString desktop = QStringLiteral("C:\\users\\ann\\Desktop\\");
    struct Case
    {
        QString requested;
        QString expected;
    };
    // Each case pairs a request with the expected result; results are always Windows paths, even
    // for host-path requests.
    const Case cases[] = {
        {desktop + u"Tool.lnk"_qs, u"C:\\demo\\tool.exe"_qs},
        {desktop + u"wide.lnk"_qs, u"C:\\demo"_qs}, // found as Windows finds it, any case
        {u"C:\\demo\\tool.exe"_qs, u"C:\\demo\\tool.exe"_qs},
        {desktop + u"broken.lnk"_qs, desktop + u"broken.lnk"_qs},
        {desktop + u"missing.lnk"_qs, desktop + u"missing.lnk"_qs},
        {desktop + u"folder.lnk"_qs, desktop + u"folder.lnk"_qs},
        // A target through variables, expanded for the environment's user; one
        // that names nothing then leaves the shortcut itself.
        {desktop + u"Notepad.lnk"_qs, u"C:\\windows\\notepad.exe"_qs},
        {desktop + u"unknown.lnk"_qs, desktop + u"unknown.lnk"_qs},
        // Host paths, as the host's file managers give them.
        {m_prefix.hostPath(desktop + u"Tool.lnk"_qs), u"C:\\demo\\tool.exe"_qs},
        {m_prefix.hostPath(u"C:\\demo"_qs) + u"/../demo/"_qs, u"C:\\demo"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(target(c.requested), c.expected) << c.requested.toStdString();
}

TEST_F(ContextMenuTargetTest, AShortcutThatIsNoPlainFileIsScannedAsGivenAtOnce)
{
    for (const Hostile kind : {Hostile::Fifo, Hostile::EndlessLink, Hostile::Oversized}) {
        SCOPED_TRACE(nameOf(kind));
        const QString link = QStringLiteral("C:\\users\\ann\\Desktop\\hostile.lnk");
        // 1 << 40 is 1,099,511,627,776, the size used for the planted hostile file.
        plant(kind, m_prefix.hostPath(link), qint64(1) << 40);
        // runBounded is given the limits 10 and 256 << 20 = 268,435,456; finishing inside them
        // shows the shortcut was not read through.
        const BoundedRun run = runBounded([&] { return target(link); }, 10, qint64(256) << 20);
        ASSERT_TRUE(run.finished);
        // The hostile file is not followed, so the request comes back unchanged.
        EXPECT_EQ(run.output, link);
    }
}

} // namespace
