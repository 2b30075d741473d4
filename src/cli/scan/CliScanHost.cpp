/*
 * Turns scan and removal callbacks into command-line output. The area, counters, percentage and
 * current object are kept in members, and each change that matters redraws the single ProgressLine
 * from all of them. Detections and row updates go to the ResultsModel. The line is drawn only when
 * a stream was given, and endProgress clears it before later output.
 */
#include "cli/scan/CliScanHost.h"

namespace veridon::cli {

CliScanHost::CliScanHost(std::FILE* progressStream) : m_line(progressStream) {}

void CliScanHost::draw()
{
    m_line.draw(QStringLiteral("%1% %2 | scanned %3 | infected %4 | ")
                    .arg(m_percent, 3)
                    .arg(m_area)
                    .arg(m_scanned)
                    .arg(m_infected),
                m_object);
}

void CliScanHost::endProgress()
{
    m_line.end();
}

void CliScanHost::beginRun(const QStringList& whiteList)
{
    m_results.beginRun(whiteList);
}

void CliScanHost::resetProgress()
{
    m_percent = 2;
    m_object.clear();
    draw();
}

void CliScanHost::showArea(const QString& statusText)
{
    m_area = statusText;
    draw();
}

void CliScanHost::showObject(const QString& objectText, std::int64_t scanned, std::int64_t infected)
{
    m_object = objectText;
    m_scanned = scanned;
    m_infected = infected;
    draw();
}

void CliScanHost::setProgress(int position, int maximum)
{
    // The product is computed in 64 bits, so position * 100 cannot overflow int; for example, 3 of
    // 8 gives 37, and a maximum of zero or less gives 0. The line is redrawn only when the whole
    // percentage changes.
    const int percent = maximum > 0 ? int(qint64(position) * 100 / maximum) : 0;
    if (percent != m_percent) {
        m_percent = percent;
        draw();
    }
}

bool CliScanHost::addDetection(const TDetectionRecord& record, std::int64_t infected)
{
    const bool added = m_results.add(record);
    // When the results model does not add the record, the infected count kept for the line is one
    // less than the caller's figure.
    m_infected = added ? infected : infected - 1;
    return added;
}

void CliScanHost::postCommand(int, int) {}

void CliScanHost::setStatus(const QString& text)
{
    m_area = text;
    m_object.clear();
    draw();
}

void CliScanHost::setCaption(std::size_t row, const QString& caption)
{
    auto& rows = m_results.rows();
    // Row numbers past the end of the model are ignored, and the caption is shown as the current
    // object without a redraw.
    if (row < rows.size()) {
        rows[row].caption = caption;
        m_object = caption;
    }
}

void CliScanHost::setImageIndex(std::size_t row, int imageIndex)
{
    auto& rows = m_results.rows();
    if (row < rows.size())
        rows[row].imageIndex = imageIndex;
}

} // namespace veridon::cli
