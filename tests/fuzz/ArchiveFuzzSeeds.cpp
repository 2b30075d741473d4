// Writes a seed corpus for the archive fuzzer: one archive per storage method,
// a prefixed one, a format-1 one and one with a raw registry.
#include "support/ArchiveFixture.h"

#include <QDir>
#include <QFile>
#include <cstdio>

using namespace veridon::test;

// Writes the seeds as seed0.arc, seed1.arc and so on into the given folder. It exits with 2 when
// the argument count is wrong and with 1 when a file cannot be written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: archive_fuzz_seeds DIR\n");
        return 2;
    }
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    const QByteArray text = "Trojan.A,0123456789abcdef0123456789abcdef\r\nTrojan.B,ff\r\n";
    std::vector<FixtureArchive> seeds;
    // Methods 0 to 3 each give one two-member archive.
    for (int method = 0; method < 4; ++method) {
        FixtureArchive a;
        a.members = {{.name = "Hash.db", .content = text, .method = method},
                     {.name = "x", .content = "y", .method = method}};
        seeds.push_back(a);
    }
    FixtureArchive prefixed;
    prefixed.prefix = "MZ\x90";
    prefixed.members = {{.name = "a", .content = text, .method = 0}};
    seeds.push_back(prefixed);
    // old and raw are copies of prefixed, so each differs from it in one field only: the format
    // version, or an uncompressed registry.
    FixtureArchive old = prefixed;
    old.formatVersion = 1;
    seeds.push_back(old);
    FixtureArchive raw = prefixed;
    raw.compressRegistry = false;
    seeds.push_back(raw);
    // The seeds are named in push order: four method seeds, then prefixed, old and raw, giving
    // seed0 to seed6.
    int n = 0;
    for (const FixtureArchive& a : seeds) {
        QFile out(QDir(QString::fromLocal8Bit(argv[1])).filePath(QString("seed%1.arc").arg(n++)));
        if (!out.open(QIODevice::WriteOnly) || out.write(buildArchive(a)) < 0)
            return 1;
    }
    return 0;
}
