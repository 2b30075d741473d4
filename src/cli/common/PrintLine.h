#pragma once

#include <QString>
#include <cstdio>

namespace veridon::cli {

// Writes the text in the locale's encoding and a line feed, then flushes, so a
// reader at the other end of a pipe sees each line as it is printed.
void printLine(FILE* to, const QString& text);

} // namespace veridon::cli
