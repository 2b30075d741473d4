/*
 * Table-driven checks of WildcardMatch. The whole text must match, letter case is ignored, and the
 * pattern uses ? for one unit, * for any run, and bracket classes with ranges and ^ negation.
 * Malformed classes never match. Comparison works on UTF-16 units.
 */
#include "engine/patterns/WildcardMatch.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace veridon;

// These cases fix the edge rules. "*.exe" must reach the end of the text. An empty class "[]"
// matches nothing. A class without its closing "]" matches nothing. A "-" at the end of a class is
// literal. "*.*" needs a dot, so "noext" fails and "name." passes. A backslash is an ordinary
// character.
TEST(WildcardTable, PatternsAgainstTexts)
{
    const struct
    {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*.EXE", "a.exe", true},
        {"*.exe", "a.exe.txt", false},
        {"A?C", "abc", true},
        {"A?C", "ac", false},
        {"[a-c]x", "Bx", true},
        {"[a-c]x", "dx", false},
        {"[^a-c]x", "dx", true},
        {"[^a-c]x", "ax", false},
        {"ab[^c]", "ab", false},
        {"ab[c]", "ab", false},
        {"[]x", "x", false},
        {"[]x", "]x", false},
        {"[[]x", "[x", false},
        {"[ab", "a", false},
        {"*[ab", "xa", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a**", "a", true},
        {"*a*b*c", "xxaybzc", true},
        {"*a*b*c", "xxaybzcd", false},
        {"c:\\windows\\*\\x.dll", "C:\\WINDOWS\\system32\\X.DLL", true},
        {"*.*", "noext", false},
        {"*.*", "name.", true},
        {"[a-]x", "-x", true},
        {"[ab-]", "-", true},
        {"?", "", false},
        {"x*", "x", true},
    };
    // Printing the pattern and text names the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromLatin1(c.pattern), QString::fromLatin1(c.text)),
                  c.match)
            << c.pattern << " vs " << c.text;
}

TEST(WildcardTable, ComparesUtf16UnitsWithoutRegardToCase)
{
    EXPECT_TRUE(
        WildcardMatch(QStringLiteral("\u00c9T\u00c9.txt"), QStringLiteral("\u00e9t\u00e9.TXT")));
    // "ß" has no single-unit upper case: it stays one unit and matches one "?".
    EXPECT_TRUE(WildcardMatch(QStringLiteral("stra?e"), QStringLiteral("stra\u00dfe")));
    // A character outside the BMP is two units.
    EXPECT_TRUE(WildcardMatch(QStringLiteral("a??b"), QStringLiteral("a\U0001F600b")));
    EXPECT_FALSE(WildcardMatch(QStringLiteral("a?b"), QStringLiteral("a\U0001F600b")));
    // Ranges compare unit values, and U+0416 lies between U+0400 and U+04FF.
    EXPECT_TRUE(WildcardMatch(QStringLiteral("[\u0400-\u04ff]"), QStringLiteral("\u0416")));
}
