/*
 * Tests findCompanionTools against a temporary program folder filled with images built by test
 * helpers. A single image signed by the expected publisher is made once per suite and reused. Each
 * test writes files under chosen names, then checks which paths come back and in what order.
 * Together the tests pin down: the name pattern (exactly one letter, an underscore, an .exe
 * extension in any letter case); the exact publisher match; rejection of cut images and of entries
 * that are not regular files; a cap of nine results sorted by name; and the fallback description.
 */
#include "app/CompanionTools.h"

#include "support/CompanionToolImage.h"
#include "support/TempDir.h"
#include "support/TestSigner.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veridon;
using namespace veridon::test;

namespace {

const QString kPublisher =
    QStringLiteral("/O=Teliq Information Technology/CN=Teliq Information Technology");

// Reduces results to bare file names so the comparison ignores the temporary folder's path.
QStringList namesOf(const std::vector<CompanionTool>& tools)
{
    QStringList names;
    for (const CompanionTool& tool : tools)
        names.append(QFileInfo(tool.path).fileName());
    return names;
}

class CompanionToolsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Built once in SetUpTestSuite and freed in TearDownTestSuite, so every test shares the
        // same bytes and none may change them.
        signedImage = new QByteArray(
            TestSigner(kPublisher).sign(companionToolImage(QStringLiteral("Tool"), 0xFF0000FF)));
    }
    static void TearDownTestSuite()
    {
        delete signedImage;
        signedImage = nullptr;
    }

    // program is a fixture member, so each test starts with an empty folder of its own.
    void put(const QString& name, const QByteArray& bytes) { program.write(name, bytes); }

    static QByteArray* signedImage;
    TempDir program;
};

QByteArray* CompanionToolsTest::signedImage = nullptr;

} // namespace

TEST_F(CompanionToolsTest, OnlyOurSignedToolsOfTheNamePatternSortedByName)
{
    put(QStringLiteral("Z_Last.exe"), *signedImage);
    put(QStringLiteral("a_first.EXE"), *signedImage); // letter case as on Windows
    put(QStringLiteral("M_Middle.exe"), *signedImage);
    // The name fits the pattern, but the image carries no signature, so it is left out.
    put(QStringLiteral("U_Unsigned.exe"), companionToolImage(QStringLiteral("U"), 0xFF00FF00));
    // This common name only starts like the expected one and the organisation differs, so a
    // partial match of the subject is not enough.
    put(QStringLiteral("O_Other.exe"),
        TestSigner(QStringLiteral("/O=Other/CN=Teliq Information Technology Ltd"))
            .sign(companionToolImage(QStringLiteral("O"), 0)));
    // A trailing space and no organisation part: the subject is not trimmed before comparing, so
    // this is rejected.
    put(QStringLiteral("T_Trailing.exe"),
        TestSigner(QStringLiteral("/CN=Teliq Information Technology "))
            .sign(companionToolImage(QStringLiteral("T"), 0)));
    put(QStringLiteral("XY_TwoLetters.exe"), *signedImage);
    put(QStringLiteral("_Nothing.exe"), *signedImage);
    // The signed image without its last 100 bytes must not be accepted.
    put(QStringLiteral("C_Cut.exe"), signedImage->left(signedImage->size() - 100));
    put(QStringLiteral("Q_Tool.dll"), *signedImage);

    const std::vector<CompanionTool> tools = findCompanionTools(program.path());
    // The order ignores letter case: "a_first" comes before "M_Middle" although 'a' sorts after
    // 'M' by character code.
    EXPECT_EQ(namesOf(tools), QStringList({"a_first.EXE", "M_Middle.exe", "Z_Last.exe"}));
    for (const CompanionTool& tool : tools) {
        // "Tool" is the description built into the signed image.
        EXPECT_EQ(tool.description, "Tool");
        ASSERT_TRUE(tool.icon);
        EXPECT_EQ(tool.icon->width, 48);
    }
}

TEST_F(CompanionToolsTest, HostileEntriesArePassedOverWithoutWaiting)
{
    put(QStringLiteral("G_Good.exe"), *signedImage);
    // A FIFO blocks a reader until a writer appears; the test only finishes if the search never
    // opens it to read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(program.file("F_Fifo.exe")).constData(), 0600), 0);
    // A link to /dev/zero would give endless bytes if it were read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), program.file("Z_Zero.exe")));
    ASSERT_TRUE(QFile::link(program.file("G_Good.exe"), program.file("L_Link.exe")));
    ASSERT_TRUE(QFile::link(program.file("missing"), program.file("B_Broken.exe")));
    program.mkdir(QStringLiteral("D_Folder.exe"));
    put(QStringLiteral("E_Empty.exe"), {});

    // A link to one of our tools in our own folder is that tool.
    EXPECT_EQ(namesOf(findCompanionTools(program.path())),
              QStringList({"G_Good.exe", "L_Link.exe"}));
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(findCompanionTools(program.file("no-such-folder")).empty());
}

TEST_F(CompanionToolsTest, AtMostNineAndADescriptionForEvery)
{
    // Letters A to K make eleven matching files, of which only nine come back.
    for (char letter = 'A'; letter <= 'K'; ++letter)
        put(QStringLiteral("%1_Tool.exe").arg(QLatin1Char(letter)), *signedImage);
    const std::vector<CompanionTool> tools = findCompanionTools(program.path());
    ASSERT_EQ(tools.size(), 9u);
    const QStringList names = namesOf(tools);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    // Without version information the name stands in.
    TempDir bare;
    // An empty description builds an image with no version information, so the file name without
    // its extension becomes the description.
    bare.write(QStringLiteral("N_Bare.exe"),
               TestSigner(kPublisher).sign(companionToolImage({}, 0)));
    const std::vector<CompanionTool> plain = findCompanionTools(bare.path());
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].description, "N_Bare");
}
