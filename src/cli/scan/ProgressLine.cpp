#include "cli/scan/ProgressLine.h"

#include "cli/scan/ScanOutput.h"

namespace veridon::cli {
namespace {

constexpr qsizetype kLineWidth = 100;

} // namespace

void ProgressLine::draw(const QString& head, const QString& rawTail)
{
    if (!m_stream)
        return;
    QString line = head;
    // Paths come from the scanned environment: their control characters must
    // not reach the terminal.
    const QString tail = escapeControls(rawTail);
    const qsizetype room = kLineWidth - line.size();
    if (room > 3)
        line += tail.size() <= room ? tail : QStringLiteral("...") + tail.right(room - 3);
    line = line.left(kLineWidth);
    std::fprintf(m_stream, "\r\033[K%s", line.toLocal8Bit().constData());
    std::fflush(m_stream);
    m_drawn = true;
}

void ProgressLine::end()
{
    if (m_stream && m_drawn) {
        std::fputs("\r\033[K", m_stream);
        std::fflush(m_stream);
        m_drawn = false;
    }
}

} // namespace veridon::cli
