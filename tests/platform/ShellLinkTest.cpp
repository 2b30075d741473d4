#include "platform/ShellLink.h"

#include "platform/ByteReader.h"
#include "support/ShellLinkWriter.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;

namespace {

std::optional<QString> targetOf(const QByteArray& bytes)
{
    return shellLinkTarget(bytesOf(bytes));
}

std::optional<QString> environmentTargetOf(const QByteArray& bytes)
{
    return shellLinkEnvironmentTarget(bytesOf(bytes));
}

// Offset of the LinkInfo structure in a link written with an item list.
constexpr qsizetype kInfoAt = 0x4C + 2 + 22;

TEST(ShellLinkTest, TargetIsTheLocalBasePathWithItsSuffix)
{
    struct Case
    {
        ShellLinkPlan plan;
        std::optional<QString> expected;
    };
    const QString cyrillic = QStringLiteral("C:\\users\\ann\\\u0437\u0430\u0433\u0440.exe");
    const Case cases[] = {
        {{QStringLiteral("C:\\Program Files\\App\\app.exe"), {}},
         u"C:\\Program Files\\App\\app.exe"_qs},
        {{QStringLiteral("C:\\"), QStringLiteral("demo\\tool.exe")}, u"C:\\demo\\tool.exe"_qs},
        {{QStringLiteral("C:\\demo"), QStringLiteral("tool.exe")}, u"C:\\demo\\tool.exe"_qs},
        {{QStringLiteral("Z:\\home\\ann\\x.exe"), {}, false, false}, u"Z:\\home\\ann\\x.exe"_qs},
        // The Unicode form wins over the code-page form, which cannot hold the name.
        {{cyrillic, {}, true}, cyrillic},
        {{QStringLiteral("C:\\demo\\tool.exe"), {}, false, true, true}, std::nullopt},
        {{{}, {}}, std::nullopt}, // no local path (a network share, say)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan.localBasePath.toStdString());
        EXPECT_EQ(targetOf(shellLinkBytes(c.plan)), c.expected);
    }
}

TEST(ShellLinkTest, EveryTruncationIsRefusedUntilTheLinkInfoIsWhole)
{
    const QByteArray whole =
        shellLinkBytes({QStringLiteral("C:\\"), QStringLiteral("demo\\tool.exe"), true});
    // The last four bytes end the optional extra data; the path is complete without them.
    for (qsizetype size = 0; size < whole.size() - 4; ++size)
        EXPECT_EQ(targetOf(whole.left(size)), std::nullopt) << size;
    EXPECT_EQ(targetOf(whole.left(whole.size() - 4)), u"C:\\demo\\tool.exe"_qs);
}

TEST(ShellLinkTest, CorruptSizesAndOffsetsGiveNothing)
{
    // The Unicode texts, where present, are the ones read.
    const QByteArray ansi = shellLinkBytes({QStringLiteral("C:\\demo\\tool.exe"), {}});
    const QByteArray unicode = shellLinkBytes({QStringLiteral("C:\\demo\\tool.exe"), {}, true});
    ASSERT_TRUE(targetOf(ansi) && targetOf(unicode));
    struct Case
    {
        const char* what;
        qsizetype at;
        quint32 value;
        bool wide; // 16 bits instead of 32
        bool unicode = false;
    };
    const Case cases[] = {
        {"header size", 0, 0x4D, false},
        {"class id", 4, 0xFFFFFFFF, false},
        {"item list beyond the file", 0x4C, 0xFFFF, true},
        {"LinkInfo size beyond the file", kInfoAt, 0xFFFFFFFF, false},
        {"LinkInfo header beyond the LinkInfo", kInfoAt + 4, 0x7FFFFFFF, false},
        {"base path offset beyond the LinkInfo", kInfoAt + 16, 0x7FFFFFF0, false},
        {"suffix offset beyond the LinkInfo", kInfoAt + 24, 0xFFFFFFF0, false},
        {"Unicode base offset beyond the LinkInfo", kInfoAt + 28, 0xFFFFFFFE, false, true},
        {"Unicode suffix offset beyond the LinkInfo", kInfoAt + 32, 0x10000, false, true},
    };
    for (const Case& c : cases) {
        QByteArray bad = c.unicode ? unicode : ansi;
        if (c.wide)
            qToLittleEndian(quint16(c.value), bad.data() + c.at);
        else
            qToLittleEndian(c.value, bad.data() + c.at);
        EXPECT_EQ(targetOf(bad), std::nullopt) << c.what;
    }

    // A text whose terminating zero is missing runs into the end of the LinkInfo.
    QByteArray unterminated = shellLinkBytes({QStringLiteral("C:\\demo\\tool.exe"), {}});
    unterminated.truncate(unterminated.lastIndexOf(QByteArray("tool.exe")) + 8);
    qToLittleEndian(quint32(unterminated.size() - kInfoAt), unterminated.data() + kInfoAt);
    EXPECT_EQ(targetOf(unterminated), std::nullopt);
}

TEST(ShellLinkTest, NoSingleByteChangeCrashesTheReader)
{
    const QByteArray good =
        shellLinkBytes({QStringLiteral("C:\\"), QStringLiteral("demo\\tool.exe"), true});
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (char value : {'\x00', '\x7F', '\xFF'}) {
            QByteArray changed = good;
            changed[at] = value;
            const auto target = targetOf(changed);
            if (target)
                EXPECT_LE(target->size(), good.size()) << at;
        }
    }
}

// Links made to stay valid on other machines name their target through
// environment variables too, some with no LinkInfo at all.
TEST(ShellLinkTest, TheTargetThroughVariablesComesFromItsBlockPastTheStrings)
{
    const QString variable = QStringLiteral("%windir%\\system32\\\u0437.exe");
    ShellLinkPlan both{QStringLiteral("C:\\demo\\tool.exe"), {}};
    both.environmentTarget = variable;
    both.description = QStringLiteral("A tool");
    both.arguments = QStringLiteral("/quiet --all");
    EXPECT_EQ(targetOf(shellLinkBytes(both)), u"C:\\demo\\tool.exe"_qs);
    EXPECT_EQ(environmentTargetOf(shellLinkBytes(both)), variable);

    ShellLinkPlan alone = both;
    alone.withLinkInfo = false;
    alone.withItemList = false;
    EXPECT_EQ(targetOf(shellLinkBytes(alone)), std::nullopt);
    EXPECT_EQ(environmentTargetOf(shellLinkBytes(alone)), variable);

    ShellLinkPlan ansi = alone;
    ansi.environmentTarget = QStringLiteral("%windir%\\notepad.exe");
    ansi.environmentAnsiOnly = true;
    EXPECT_EQ(environmentTargetOf(shellLinkBytes(ansi)), ansi.environmentTarget);

    ShellLinkPlan none = both;
    none.environmentTarget.clear();
    EXPECT_EQ(environmentTargetOf(shellLinkBytes(none)), std::nullopt);

    // Cut anywhere before the block's end, or with a block of another size,
    // there is nothing; the LinkInfo in front still counts.
    const QByteArray whole = shellLinkBytes(alone);
    for (qsizetype size = 0; size < whole.size() - 4; ++size)
        ASSERT_EQ(environmentTargetOf(whole.left(size)), std::nullopt) << size;
    QByteArray wrongSize = whole;
    const qsizetype block = whole.size() - 4 - 0x314;
    qToLittleEndian(quint32(0x300), wrongSize.data() + block);
    EXPECT_EQ(environmentTargetOf(wrongSize), std::nullopt);
    const QByteArray withInfo = shellLinkBytes(both);
    EXPECT_EQ(targetOf(withInfo.left(withInfo.size() - 100)), u"C:\\demo\\tool.exe"_qs);
}

} // namespace
