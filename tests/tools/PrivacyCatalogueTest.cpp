#include "platform/Environment.h"
#include "support/FixturePrefix.h"
#include "tools/ApplicationTraces.h"
#include "tools/PrivacyItems.h"
#include "tools/TraceCatalogue.h"
#include "tools/TraceTally.h"
#include "tools/TraceWipeConfig.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace veridon;

namespace {

TEST(PrivacyItems, FollowTheSelectionTable)
{
    const char* const names[] = {"IEUrl",
                                 "Cookies",
                                 "History",
                                 "Index.dat",
                                 "AutoFormHistory",
                                 "AutoPassHistory",
                                 "Cookie",
                                 "Download History",
                                 "History",
                                 "Saved Form",
                                 "Cache",
                                 "Cookie",
                                 "Download History",
                                 "History",
                                 "Saved Form",
                                 "Cache",
                                 "Cookie",
                                 "History",
                                 "Cache",
                                 "Cookie",
                                 "Cache",
                                 "History",
                                 "SavedForm",
                                 "Recent",
                                 "StartMenu",
                                 "office",
                                 "vb",
                                 "delphi",
                                 "reader",
                                 "photoshop",
                                 "flash",
                                 "media",
                                 "real",
                                 "quicktime",
                                 "getright",
                                 "plus",
                                 "morpheus",
                                 "sun",
                                 "google",
                                 "winrar",
                                 "winzip",
                                 "7zip"};
    const int selectedByDefault[] = {1,  3,  8,  9,  13, 14, 18, 19, 21, 22, 25, 27, 28, 29,
                                     30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
    static_assert(std::size(names) == kPrivacyItemCount);
    ASSERT_EQ(TraceWipeConfig::kDefaultSelection.size(), kPrivacyItemCount);
    for (int position = 1; position <= kPrivacyItemCount; ++position) {
        SCOPED_TRACE(position);
        const PrivacyItem& item = privacyItems()[std::size_t(position - 1)];
        EXPECT_STREQ(item.name, names[position - 1]);
        EXPECT_EQ(item.handler == scanApplication, position >= 26);
        const bool byDefault = std::find(std::begin(selectedByDefault), std::end(selectedByDefault),
                                         position) != std::end(selectedByDefault);
        EXPECT_EQ(TraceWipeConfig::kDefaultSelection[position - 1] == QLatin1Char('1'), byDefault);
    }
}

TEST(TraceCatalogue, HoldsEveryApplicationWithAllItsTraces)
{
    struct Expected
    {
        const char* item;
        const char* label;
        int oneLevelWalks, recursiveWalks, files, wholeKeys, singleValues;
    };
    const Expected expected[] = {
        {"office", nullptr, 1, 0, 0, 32, 21},
        {"vb", "Visual Basic", 0, 0, 0, 2, 0},
        {"delphi", "Delphi", 0, 0, 0, 6, 0},
        {"reader", "Acrobat Reader", 0, 1, 0, 4, 0},
        {"photoshop", "Photoshop", 0, 0, 0, 4, 0},
        {"flash", "Flash", 0, 1, 0, 5, 0},
        {"media", "MediaPlayer", 0, 0, 0, 2, 0},
        {"real", nullptr, 2, 0, 7, 36, 0},
        {"quicktime", "QuickTime", 0, 0, 0, 1, 0},
        {"getright", "GetRight", 0, 0, 0, 3, 0},
        {"plus", "Download Accelerator", 2, 0, 0, 3, 0},
        {"morpheus", "Morpheus", 0, 0, 0, 1, 0},
        {"sun", "Sun Java", 0, 1, 0, 0, 0},
        {"google", "Google Toolbar", 0, 1, 0, 0, 0},
        {"winrar", "WinRAR", 0, 0, 0, 3, 1},
        {"winzip", "WinZip", 0, 0, 0, 3, 6},
        {"7zip", "7-ZIP", 0, 0, 0, 2, 3},
    };
    const std::vector<CatalogueApplication>& catalogue = traceCatalogue();
    ASSERT_EQ(catalogue.size(), std::size(expected));
    int blankEnded = 0;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const CatalogueApplication& application = catalogue[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.item);
        EXPECT_STREQ(application.item, e.item);
        EXPECT_STREQ(privacyItems()[25 + i].name, e.item);
        EXPECT_EQ(QString::fromLatin1(application.label), QString::fromLatin1(e.label));
        const auto recursive = std::count_if(application.walks.begin(), application.walks.end(),
                                             [](const CatalogueWalk& w) { return w.recursive; });
        EXPECT_EQ(std::ssize(application.walks) - recursive, e.oneLevelWalks);
        EXPECT_EQ(recursive, e.recursiveWalks);
        EXPECT_EQ(std::ssize(application.files), e.files);
        int keys = 0;
        int values = 0;
        for (const CatalogueRegistryEntry& entry : application.registry) {
            const QString text = QString::fromLatin1(entry.text);
            EXPECT_TRUE(text.startsWith(QLatin1Char('\\'))) << entry.text;
            EXPECT_EQ(text.count(QLatin1Char('|')),
                      entry.kind == RegistryTrace::SingleValue ? 1 : 0)
                << entry.text;
            (entry.kind == RegistryTrace::WholeKey ? keys : values)++;
            blankEnded += text.endsWith(QLatin1Char(' '));
        }
        EXPECT_EQ(keys, e.wholeKeys);
        EXPECT_EQ(values, e.singleValues);
    }
    EXPECT_EQ(blankEnded, 1); // InfoPath 12.0's "...\Save As\File Name "
}

TEST(TraceTally, NamesEntriesAndSizesAsTheReportShowsThem)
{
    test::FixturePrefix prefix;
    prefix.addRegistryText(R"(
[HKCU\Software\WinRAR\General]
"LastFolder"="C:\\x"
[HKCU\Software\Microsoft\Internet Explorer\IntelliForms\Storage2]
"abc"=hex:00
)");
    const auto environment = prefix.open();
    const std::atomic<bool> stop = false;
    TraceTally tally(*environment, stop, nullptr);

    tally.countSingleValue(QStringLiteral("\\Software\\WinRAR\\General|  LastFolder "));
    tally.countSingleValue(QStringLiteral("\\Software\\WinRAR\\General|Missing"));
    tally.countSingleValue(QStringLiteral("\\Software\\WinRAR\\Missing|LastFolder"));
    tally.countValues(QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\IntelliForms"),
                      {.subkeys = true});
    tally.countCookieHosts(QStringLiteral(".a.example;b.example;..c.example;after-the-last"),
                           QStringLiteral("P: "));
    tally.countCookieHosts(QString(), QStringLiteral("P: "));

    const QString hkcu = QStringLiteral("HKEY_CURRENT_USER");
    const QString forms = hkcu + "\\Software\\Microsoft\\Internet Explorer\\IntelliForms\\Storage2";
    EXPECT_EQ(tally.reportLines(),
              QStringList({hkcu + "\\Software\\WinRAR\\General\\LastFolder", forms + "\\abc",
                           "P: a.example", "P: b.example", "P: .c.example"}));
    EXPECT_EQ(tally.entryPaths(),
              QStringList({hkcu + "\\Software\\WinRAR\\General/LastFolder", forms + "/abc",
                           "P: a.example", "P: b.example", "P: .c.example"}));
    EXPECT_EQ(tally.registryEntries(), 1u);
    EXPECT_EQ(tally.otherEntries(), 2u); // the form value, and the cookie database once

    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 bytes"},          {1024, "1024 bytes"}, {1025, "1.00 KB"},
        {1048576, "1024.00 KB"}, {1048577, "1.00 M"},  {3 * 1048576, "3.00 M"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(traceSizeText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(TraceWipeConfig, SelectionAndKeepListComeFromTheDataFolder)
{
    struct Case
    {
        const char* name;
        const char* content; // null: no file
        const char* selection;
    };
    const QString fallback = TraceWipeConfig::kDefaultSelection;
    const Case cases[] = {
        {"no file", nullptr, nullptr},
        {"no key", "[Cookie]\r\npzinfo=1\r\n", nullptr},
        {"key", "[Tracewipe]\r\npzinfo=0101\r\n", "0101"},
        {"any case, blanks", "[tracewipe]\r\n PZINFO = 11 \r\n", "11"},
        {"empty value", "[Tracewipe]\r\npzinfo=\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        if (c.content)
            data.write(QString::fromLatin1(TraceWipeConfig::kFileName), c.content);
        EXPECT_EQ(TraceWipeConfig::readSelection(data.path()),
                  c.selection ? QString::fromLatin1(c.selection) : fallback);
    }

    test::TempDir data;
    EXPECT_FALSE(TraceWipeConfig::readCookieKeepList(data.path()));
    data.write("TW_Config.ini", "[Cookie]\r\na.example/=1\r\nno-equals\r\nb=c=d\r\n=x\r\n"
                                "[Other]\r\nz=1\r\n");
    EXPECT_EQ(TraceWipeConfig::readCookieKeepList(data.path()), QStringList({"a.example/", "b"}));

    // A pipe in place of the file is not waited on: the defaults hold.
    test::TempDir piped;
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped.file("TW_Config.ini")).constData(), 0600), 0);
    EXPECT_EQ(TraceWipeConfig::readSelection(piped.path()), fallback);
    EXPECT_EQ(TraceWipeConfig::readCookieKeepList(piped.path()), QStringList());
}

} // namespace
