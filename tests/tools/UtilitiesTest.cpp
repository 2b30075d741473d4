/*
 * Checks small helpers: byte counts turned into size text, Windows version numbers turned into
 * product names, and string cutting around a character or a length. GetWindowsName has two
 * overloads. One reads the version string a ShellFolders gives; the other takes platform, major
 * and minor numbers. A stub that fills in only the version feeds the first.
 */
#include "platform/ShellFolders.h"
#include "support/QtPrinting.h"
#include "tools/SizeText.h"
#include "tools/StringHelpers.h"
#include "tools/WindowsName.h"

#include <gtest/gtest.h>

using namespace veridon;

namespace {

TEST(SizeText, PicksTheUnitByWholeKilobytes)
{
    // Below one whole kilobyte FormatSize prints "0 Byte", while FormatSizeExact prints the byte
    // count.
    EXPECT_EQ(FormatSize(0), "0 Byte");
    EXPECT_EQ(FormatSize(1023), "0 Byte");
    EXPECT_EQ(FormatSizeExact(1023), "1023 Byte");
    EXPECT_EQ(FormatSize(1024), "1.00 KB");
    EXPECT_EQ(FormatSize(1536), "1.50 KB");
    EXPECT_EQ(FormatSizeExact(1536), "1.50 KB");
    // 1048575 is 1023 whole kilobytes, so the unit stays KB. 1048575 / 1024 is 1023.999, which
    // rounds to "1024.00".
    EXPECT_EQ(FormatSize(1048575), "1024.00 KB");
    EXPECT_EQ(FormatSize(3 * 1048576 / 2), "1.50 MB");
    EXPECT_EQ(FormatSize(5ull << 30), "5.00 GB");
    // GB is the largest unit: 3 << 40 bytes is 3072 GB.
    EXPECT_EQ(FormatSize(3ull << 40), "3072.00 GB");
}

// Every folder is empty and environment text passes through unchanged, so GetWindowsName can
// depend only on the version string.
class VersionOnlyFolders : public ShellFolders
{
public:
    explicit VersionOnlyFolders(QString version) : m_version(std::move(version)) {}
    QString specialFolder(int) const override { return {}; }
    QString windowsFolder() const override { return {}; }
    QString systemFolder() const override { return {}; }
    QString profileFolder() const override { return {}; }
    QString tempFolder() const override { return {}; }
    QString expandEnvironment(const QString& text) const override { return text; }
    QString windowsVersion() const override { return m_version; }

private:
    QString m_version;
};

TEST(WindowsName, ComesFromTheEnvironmentsVersion)
{
    EXPECT_EQ(GetWindowsName(VersionOnlyFolders("5.1")), "Windows XP");
    EXPECT_EQ(GetWindowsName(VersionOnlyFolders("6.0")), "Windows Vista");
    EXPECT_EQ(GetWindowsName(VersionOnlyFolders("6.1")), ""); // Windows 7: not named
    EXPECT_EQ(GetWindowsName(VersionOnlyFolders("10.0")), "");
    EXPECT_EQ(GetWindowsName(VersionOnlyFolders("")), ""); // unknown
    // A minor part that is not a number gives no name.
    EXPECT_EQ(GetWindowsName(VersionOnlyFolders("5.x")), "");
}

TEST(WindowsName, NamesOnlyTheVersionsItKnows)
{
    struct Case
    {
        int platform, major, minor;
        const char* name;
    };
    const Case cases[] = {{2, 4, 0, "Windows NT"},
                          {2, 3, 51, "Windows NT"},
                          {2, 5, 0, "Windows 2000"},
                          {2, 5, 1, "Windows XP"},
                          {2, 5, 2, "Windows 2003 Server"},
                          {2, 6, 0, "Windows Vista"},
                          {2, 6, 1, ""},
                          {2, 10, 0, ""},
                          {1, 5, 1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(GetWindowsName(c.platform, c.major, c.minor), QLatin1String(c.name))
            << c.major << "." << c.minor;
}

TEST(StringHelpers, CutAroundACharacterOrALength)
{
    const QString path = QStringLiteral("C:\\a\\b.exe");
    // The cut is at the first backslash; a character that is absent gives an empty string.
    EXPECT_EQ(TextBefore(path, 0, QLatin1Char('\\')), "C:");
    EXPECT_EQ(TextBefore(path, 0, QLatin1Char('|')), "");
    // A null QChar switches to a length: the first 4 characters.
    EXPECT_EQ(TextBefore(path, 4, QChar()), "C:\\a");
    EXPECT_EQ(TextAfterLast(path, 0, QLatin1Char('\\')), "b.exe");
    // With a null QChar and a length of 3, the last 3 characters are returned.
    EXPECT_EQ(TextAfterLast(path, 3, QChar()), "exe");
    // In "C:\a\b.exe" the backslashes are at indexes 2 and 4. The result is the index just after
    // the n-th one from the end: 5, then 3. When there is no third backslash, the result is 0, the
    // start of the text.
    EXPECT_EQ(NthFromEnd(path, QLatin1Char('\\'), 1), 5);
    EXPECT_EQ(NthFromEnd(path, QLatin1Char('\\'), 2), 3);
    EXPECT_EQ(NthFromEnd(path, QLatin1Char('\\'), 3), 0);
}

} // namespace
