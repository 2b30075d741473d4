/*
 * Tests signer-name extraction from PE images that TestSigner signs with chosen certificate
 * subjects. image builds a small 32- or 64-bit PE with a version resource, and sign appends a
 * signature to it. signerNameOfImage must then return the display name, or an empty string for
 * unsigned, damaged or non-PKCS#7 input.
 */
#include "platform/SignerName.h"

#include "platform/ByteReader.h"
#include "platform/VersionInfo.h"
#include "support/PeWriter.h"
#include "support/QtPrinting.h"
#include "support/TestSigner.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace veridon;
using namespace veridon::test;

namespace {

// The version resource gives the 64-bit test something to read back after signing.
QByteArray image(bool is64 = false)
{
    PeDescription description;
    description.is64 = is64;
    description.version = versionWith({{"CompanyName", "Teliq"}});
    return writePe(description).bytes;
}

} // namespace

TEST(SignerName, FollowsTheSimpleDisplayNameRules)
{
    struct Case
    {
        const char* subject;
        const char* expected;
    };
    // The cases fix the order of preference: CN first, then OU, then O, then emailAddress. A CN
    // value keeps its trailing blank.
    const Case cases[] = {
        {"/O=Teliq Information Technology/OU=Tools/CN=Teliq Information Technology",
         "Teliq Information Technology"},
        {"/O=Only Organisation/OU=Signing Unit", "Signing Unit"},
        {"/C=DE/O=Only Organisation", "Only Organisation"},
        {"/C=DE/emailAddress=sign@example.org", "sign@example.org"},
        {"/CN=Trailing Blank /O=X", "Trailing Blank "},
    };
    for (const Case& c : cases) {
        const TestSigner signer(QString::fromUtf8(c.subject));
        const QByteArray signed32 = signer.sign(image());
        EXPECT_EQ(signerNameOfImage(bytesOf(signed32)), QString::fromUtf8(c.expected)) << c.subject;
    }
}

TEST(SignerName, FindsTheSignerAmongOtherCertificates)
{
    // Two subjects give a leaf plus a root certificate; the name must be the leaf's.
    const TestSigner signer("/CN=Leaf Publisher", "/CN=Test Root Authority");
    const QByteArray signed64 = signer.sign(image(true));
    EXPECT_EQ(signerNameOfImage(bytesOf(signed64)), "Leaf Publisher");
    // Signing appends to the image; its resources still read.
    const auto info = readVersionInfo(bytesOf(signed64), kWowVersion);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->companyName, "Teliq");
}

TEST(SignerName, UnsignedAndDamagedGiveEmpty)
{
    EXPECT_EQ(signerNameOfImage(bytesOf(image())), "");
    EXPECT_EQ(signerNameOfImage(bytesOf(QByteArray("plain text, not an image"))), "");
    // Nine bytes that are not a complete PKCS#7 structure must give an empty name.
    EXPECT_EQ(signerNameFromPkcs7(bytesOf(QByteArray("\x30\x82\xff\xff junk", 9))), "");

    const TestSigner signer("/CN=Someone");
    const QByteArray good = signer.sign(image());
    ASSERT_EQ(signerNameOfImage(bytesOf(good)), "Someone");
    // Cut inside the signature, and a certificate entry that claims more than is there.
    EXPECT_EQ(signerNameOfImage(bytesOf(good.left(good.size() - 40))), "");
    // File offset of the certificate-table entry in the data directory. 0x80 is where this image's
    // PE header starts, 24 covers the signature and file header, 96 the 32-bit optional-header
    // fields, and four 8-byte entries come before it.
    const qsizetype directory = 0x80 + 24 + 96 + 4 * 8;
    // The entry's first field is the file offset of the certificate table, whose first field, the
    // entry length, is overwritten below.
    const std::uint32_t at = qFromLittleEndian<std::uint32_t>(good.constData() + directory);
    QByteArray overlong = good;
    qToLittleEndian<std::uint32_t>(0x7FFFFFF0u, overlong.data() + at);
    EXPECT_EQ(signerNameOfImage(bytesOf(overlong)), "");
    // A certificate entry of the right type whose content is not PKCS#7.
    QByteArray notPkcs7 = good;
    // Everything from at + 8, past the length, revision and type fields, is overwritten, so the
    // type still matches but the content is not PKCS#7.
    for (qsizetype i = at + 8; i < notPkcs7.size(); ++i)
        notPkcs7[i] = 'x';
    EXPECT_EQ(signerNameOfImage(bytesOf(notPkcs7)), "");
}
