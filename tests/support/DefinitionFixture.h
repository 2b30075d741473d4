#pragma once

#include <QByteArray>
#include <QString>

namespace veridon::test {

// Writes Core.def and Addition.def into `programDir` with every member a scan
// reads, all empty but the hash tables: `coreHashLines` ("Name,md5" lines,
// sorted by digest) become Core.def's Hash.db.
void writeDefinitions(const QString& programDir, const QByteArray& coreHashLines,
                      const QByteArray& version = "1.0.0.1");

// The MD5 digest of `bytes` as 32 lower-case hexadecimal digits.
QByteArray md5Hex(const QByteArray& bytes);

} // namespace veridon::test
