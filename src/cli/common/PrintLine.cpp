/*
 * Writes one line of text to a C stream in the local 8-bit encoding, with a line feed, and flushes
 * it at once.
 */
#include "cli/common/PrintLine.h"

namespace veridon::cli {

void printLine(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
}

} // namespace veridon::cli
