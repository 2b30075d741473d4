// platform_fuzz_seeds DIR: writes starting inputs for the fuzz targets into DIR/pe,
// DIR/urlcache and DIR/registry.
#include "support/PeWriter.h"
#include "support/TestSigner.h"
#include "support/UrlCacheWriter.h"

#include <QDir>
#include <QFile>
#include <cstdio>

using namespace veridon::test;

namespace {

// A path that cannot be opened is skipped without any report.
void save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: platform_fuzz_seeds DIR\n", stderr);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(root + "/pe");
    QDir().mkpath(root + "/urlcache");
    // There is one 32-bit and one 64-bit image. Each has version texts and two icons, 16 and 48
    // pixels, one as a bitmap and one as PNG.
    for (bool wide : {false, true}) {
        PeDescription description;
        description.is64 = wide;
        description.version = versionWith({{"CompanyName", "Contoso"}, {"WOW Version", "5"}});
        description.resources = iconResources(
            1, 1,
            {{16, 32, bitmapIconImage(16, 0xFFFF0000)}, {48, 32, pngIconImage(48, 0xFF0000FF)}});
        const QByteArray image = writePe(description).bytes;
        save(root + QString("/pe/version%1.exe").arg(wide ? 64 : 32), image);
        // Signing may throw. When it does, only the signed seed is skipped, with a message, and
        // the remaining seeds are still written.
        try {
            save(root + QString("/pe/signed%1.exe").arg(wide ? 64 : 32),
                 TestSigner("/CN=Fuzz Seed").sign(image));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "no signed seed: %s\n", e.what());
        }
    }
    // The index holds one subfolder and two records, one cookie address and one ordinary URL, so
    // both kinds of entry are present.
    CacheIndexPlan plan;
    plan.subfolders = {"AB12CD34"};
    plan.records = {{"Cookie:ann@ads.example.com/", "AAAA1111.txt", 0x00100000, 75},
                    {"http://example.org/a.png", "a[1].png", 1, 4096, 0}};
    save(root + "/urlcache/index.dat", writeCacheIndex(plan).bytes);
    // The registry folder is made only here, just before its one file. The text packs a key with
    // escaped brackets, a default value, a typed string with escapes, a dword, a hex value
    // continued on a second line, and # metadata lines.
    QDir().mkpath(root + "/registry");
    save(root + "/registry/user.reg",
         "WINE REGISTRY Version 2\n;; All keys relative to "
         "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
         "#arch=win64\n\n[Software\\\\A\\\\Sub\\[1\\]] 1700000000\n#time=1da1234567890ab\n"
         "@=\"default\"\n\"Expand\"=str(2):\"%SystemRoot%\\\\x\\t\\x00e9\\0\"\n"
         "\"Number\"=dword:0000002a\n\"Link\"=hex(6):5c,00,52,00,65,00,67,00,69,00,73,00,74,00,\\\n"
         "  72,00,79,00\n#class=\"c\"\n#link\n");
    return 0;
}
