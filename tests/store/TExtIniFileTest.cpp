/*
 * Exercises TExtIniFile in two layouts. The default layout parses into sections and keys and
 * writes back a canonical text: CRLF line ends and a blank line after each section.
 * IniLayout::Profile keeps every original line and edits values in place. Each check loads from
 * text, bytes or a file, reads through section and key names that ignore case, writes or erases,
 * then compares toText. Reloading toBytes output confirms a round trip. parse returns a
 * default-layout instance loaded from UTF-8 text.
 */
#include "store/TExtIniFile.h"

#include "platform/HostFileError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace veridon;

namespace {

TExtIniFile parse(const char* text)
{
    TExtIniFile ini;
    ini.loadFromText(QString::fromUtf8(text));
    return ini;
}

TEST(TExtIniFile, ParsesSectionsKeysCommentsAndStrayLines)
{
    // Lines before any section are dropped, names inside brackets are trimmed, comments and blank
    // lines are skipped, and a value is split at its first '='. A line with no '=' counts as a
    // section value but not as a key. "\r\n", "\r" and "\n" all end a line.
    const TExtIniFile ini = parse("orphan=before any section\n"
                                  "  [ Main ]  \n"
                                  "; a comment\n"
                                  "\n"
                                  "  DisplayName  =  English (UK)  \n"
                                  "Formula = a=b\n"
                                  "no equals sign here\n"
                                  "[Other]\r\n"
                                  "K=1\r"
                                  "L=2");
    EXPECT_EQ(ini.sections(), QStringList({"Main", "Other"}));
    EXPECT_EQ(ini.readString("main", "displayname"), "English (UK)");
    EXPECT_EQ(ini.readString("Main", "Formula"), "a=b");
    EXPECT_EQ(ini.readSectionValues("Main"),
              QStringList({"DisplayName=English (UK)", "Formula=a=b", "no equals sign here"}));
    EXPECT_EQ(ini.readSection("Main"), QStringList({"DisplayName", "Formula"}));
    EXPECT_EQ(ini.readString("Other", "L"), "2");
    // "orphan" comes before every section, so no section holds it and the default is returned.
    EXPECT_EQ(ini.readString("Nowhere", "orphan", "default"), "default");
    EXPECT_EQ(ini.readString("Main", "Missing", "default"), "default");
}

TEST(TExtIniFile, FirstOfEqualKeysWinsAndRepeatedSectionsMerge)
{
    // k and K are one key, so "first" stays. [a] merges into A, and the empty [B] is still listed.
    const TExtIniFile ini = parse("[A]\nk=first\nK=second\n[B]\n[a]\nextra=1\n");
    EXPECT_EQ(ini.readString("A", "k"), "first");
    EXPECT_EQ(ini.readString("A", "extra"), "1");
    EXPECT_EQ(ini.sections(), QStringList({"A", "B"}));
}

TEST(TExtIniFile, WritesErasesAndSavesInOrder)
{
    TExtIniFile ini = parse("[abcdefgh]\nVirusName=Old\n[ijklmnop]\nPath=C:\\x\n");
    // Writing finds the section ignoring case and keeps its stored spelling "abcdefgh", but the
    // key comes out as it was written, "virusname".
    ini.writeString("ABCDEFGH", "virusname", "New");
    ini.writeString("qrstuvwx", "Path", "C:\\y");
    ini.eraseSection("IJKLMNOP");
    // The default layout rewrites the whole text. A section erased with a name in other case
    // disappears, and the new section goes at the end, each section followed by a blank line.
    EXPECT_EQ(ini.toText(), QStringLiteral("[abcdefgh]\r\nvirusname=New\r\n\r\n"
                                           "[qrstuvwx]\r\nPath=C:\\y\r\n\r\n"));

    TExtIniFile reread;
    // Saving to bytes and reloading gives identical text.
    reread.loadFromBytes(ini.toBytes());
    EXPECT_EQ(reread.toText(), ini.toText());
}

TEST(TExtIniFile, BadInputLoadsWhatItCan)
{
    TExtIniFile ini;
    // These 8 bytes contain "[x]" among NUL and 0xFF/0xFE bytes, yet no section is recognised.
    ini.loadFromBytes(QByteArray("\x00\x01\x02[x]\xFF\xFE", 8));
    EXPECT_TRUE(ini.sections().isEmpty());

    // UTF-16 cut in the middle of its last character.
    const char utf16[] = "\xFF\xFE[\x00s\x00]\x00\n\x00k\x00=\x00v\x00\n";
    // sizeof minus 1 drops the literal's terminator. The leading FF FE marks UTF-16 little endian,
    // and the final lone '\n' byte is half a code unit; the complete k=v line before it still
    // loads.
    ini.loadFromBytes(QByteArray(utf16, sizeof utf16 - 1));
    EXPECT_EQ(ini.readString("s", "k"), "v");

    test::TempDir dir;
    // A failed load also clears what an earlier load left.
    EXPECT_FALSE(ini.loadFromFile(dir.file("missing.ini")));
    EXPECT_TRUE(ini.sections().isEmpty());
    // A device in place of the file would never end.
    ini.loadFromText("[s]\nk=v");
    // /dev/zero is a device, not a regular file, so the load throws HostFileError instead of
    // reading forever.
    EXPECT_THROW(ini.loadFromFile("/dev/zero"), HostFileError);
    EXPECT_TRUE(ini.sections().isEmpty());
}

} // namespace

// Profile files: what a read gives, and the whole text after writes.
TEST(TExtIniFile, ProfileRulesReadAndWriteInPlace)
{
    struct Write
    {
        const char* section;
        const char* key;
        const char* value;
    };
    struct Case
    {
        const char* name;
        const char* text;
        const char* section;
        const char* key;
        const char* read;
        std::vector<Write> writes;
        // The full expected text after every write of the case is applied in order.
        const char* after;
    };
    // In the profile layout, stored section and key spellings survive writes, and a write goes to
    // the first section that already holds the key, otherwise to the first matching section.
    // Spacing before '=' is kept while the old value is replaced. A value with edge blanks or edge
    // quotes is wrapped in quotes, and a newline becomes a space.
    const Case cases[] = {
        {"names in other case",
         "[setting]\nSignIsSafe=0\n",
         "Setting",
         "signissafe",
         "0",
         {{"SETTING", "SIGNISSAFE", "1"}},
         "[setting]\r\nSignIsSafe=1\r\n"},
        {"duplicate keys: the first counts and is the one written",
         "[A]\nk=first\nK=second\n",
         "a",
         "K",
         "first",
         {{"A", "k", "new"}},
         "[A]\r\nk=new\r\nK=second\r\n"},
        {"a repeated section is searched after the first",
         "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n",
         "A",
         "z",
         "3",
         {{"a", "Z", "4"}, {"A", "w", "5"}},
         "[A]\r\nx=1\r\nw=5\r\n[B]\r\ny=2\r\n[a]\r\nz=4\r\n"},
        {"a new key goes after the section's last line, before its blank lines",
         "; head\n[A]\nx=1\n\n\n[B]\ny=2\n",
         "B",
         "y",
         "2",
         {{"A", "new", "v"}},
         "; head\r\n[A]\r\nx=1\r\nnew=v\r\n\r\n\r\n[B]\r\ny=2\r\n"},
        {"a new section goes at the end, parted by a blank line",
         "[A]\nx=1",
         "A",
         "x",
         "1",
         {{"C", "k", "v"}, {"C", "l", "w"}},
         "[A]\r\nx=1\r\n\r\n[C]\r\nk=v\r\nl=w\r\n"},
        {"an empty text gets its first section",
         "",
         "A",
         "x",
         "",
         {{"A", "x", "1"}},
         "[A]\r\nx=1\r\n"},
        {"other lines stay as they were",
         "top line\n  [ A ]  \n; k=comment\nno equals sign\n   k  =  spaced value  \n",
         "A",
         "k",
         "spaced value",
         {{"A", "k", "new"}},
         "top line\r\n  [ A ]  \r\n; k=comment\r\nno equals sign\r\n   k  =new\r\n"},
        {"quotes around a value are not part of it",
         "[A]\nk = \" padded \"\n",
         "A",
         "k",
         " padded ",
         {{"A", "k", " blanks "}, {"A", "q", "\"quoted\""}, {"A", "n", "two\nlines"}},
         "[A]\r\nk =\" blanks \"\r\nq=\"\"quoted\"\"\r\nn=two lines\r\n"},
    };
    for (const Case& c : cases) {
        // Profile layout keeps untouched lines byte for byte apart from converting line ends to
        // CRLF.
        TExtIniFile ini(IniLayout::Profile);
        ini.loadFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(ini.readString(c.section, c.key), QString::fromUtf8(c.read)) << c.name;
        for (const Write& w : c.writes)
            ini.writeString(w.section, w.key, QString::fromUtf8(w.value));
        EXPECT_EQ(ini.toText(), QString::fromUtf8(c.after)) << c.name;
        // Each written key is read back from saved bytes, expecting the value with newlines turned
        // into spaces.
        for (const Write& w : c.writes) {
            TExtIniFile reread(IniLayout::Profile);
            reread.loadFromBytes(ini.toBytes());
            EXPECT_EQ(reread.readString(w.section, w.key),
                      QString::fromUtf8(w.value).replace('\n', ' '))
                << c.name << ": " << w.key;
        }
    }
}

TEST(TExtIniFile, ProfileSectionsAndDeletions)
{
    TExtIniFile ini(IniLayout::Profile);
    // ";c=2" is a comment line, not a key. [a] repeats A, so readSection("a") lists keys from both
    // blocks.
    ini.loadFromText("[A]\nx=1\n;c=2\n[B]\n[a]\ny=3\n");
    EXPECT_EQ(ini.sections(), QStringList({"A", "B"}));
    EXPECT_EQ(ini.readSection("a"), QStringList({"x", "y"}));
    EXPECT_EQ(ini.readString("A", ";c", "none"), "none");
    // The key y lives only in the repeated [a] block, and deleting it leaves that block's header.
    ini.deleteKey("A", "y");
    EXPECT_EQ(ini.toText(), "[A]\r\nx=1\r\n;c=2\r\n[B]\r\n[a]\r\n");
    // Erasing "a" removes every block whose name matches regardless of case, including [A] with
    // its comment line.
    ini.eraseSection("a");
    EXPECT_EQ(ini.toText(), "[B]\r\n");
}
