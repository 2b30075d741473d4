/*
 * Checks that decodeText chooses a decoding from the byte-order mark at the start of the bytes and
 * falls back to Windows-1252 without one, and that the output of encodeText decodes back to the
 * same text. Each DecodeCase pairs raw bytes with the string expected from them and runs once
 * through the parameterised DecodeText suite.
 */
#include "store/TextCodec.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace veridon;

namespace {

struct DecodeCase
{
    const char* name;
    QByteArray bytes;
    QString expected;
};

// Lets gtest print a failing case by its name instead of dumping its byte array.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeText : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeText, DecodesByItsMark)
{
    EXPECT_EQ(decodeText(GetParam().bytes), GetParam().expected);
}

const QString kEuroA = QString(QChar(0x20AC)) + QLatin1Char('A');

// The last argument names each instance after its case. In Utf16CutInHalfUnit, only "A" is
// expected: after the mark and one full unit, the odd fifth byte is dropped.
INSTANTIATE_TEST_SUITE_P(
    Marks, DecodeText,
    testing::Values(DecodeCase{"Utf8Bom",
                               QByteArray("\xEF\xBB\xBF\xE2\x82\xAC"
                                          "A"),
                               kEuroA},
                    DecodeCase{"Utf16LeBom", QByteArray("\xFF\xFE\xAC\x20\x41\x00", 6), kEuroA},
                    DecodeCase{"Utf16BeBom", QByteArray("\xFE\xFF\x20\xAC\x00\x41", 6), kEuroA},
                    DecodeCase{"NoBomIsWindows1252",
                               QByteArray("\x80"
                                          "A\xE9"),
                               kEuroA + QChar(0xE9)},
                    DecodeCase{"Utf16CutInHalfUnit", QByteArray("\xFF\xFE\x41\x00\x42", 5),
                               QStringLiteral("A")},
                    DecodeCase{"BomOnly", QByteArray("\xFF\xFE", 2), QString()},
                    DecodeCase{"Empty", QByteArray(), QString()}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(EncodeText, RoundTripsCharactersOutsideTheCodePage)
{
    // The Cyrillic and CJK characters lie outside Windows-1252, so this round trip passes only if
    // encodeText writes a form that decodeText reads back without loss.
    const QString text = QStringLiteral("C:\\Users\\\u0416\u4E2D\\x.exe");
    EXPECT_EQ(decodeText(encodeText(text)), text);
}

} // namespace
