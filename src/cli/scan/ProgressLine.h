#pragma once

#include <QString>
#include <cstdio>

namespace veridon::cli {

// One live line on a terminal, redrawn in place: a fixed head and a tail that
// is cut from the left when the line would be too wide.
class ProgressLine
{
public:
    // `stream` is null when no line is wanted (standard error is no terminal).
    explicit ProgressLine(std::FILE* stream) : m_stream(stream) {}
    ~ProgressLine() { end(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void draw(const QString& head, const QString& tail);
    // Clears the line, so later output starts on a clean line.
    void end();

private:
    std::FILE* m_stream;
    bool m_drawn = false;
};

} // namespace veridon::cli
