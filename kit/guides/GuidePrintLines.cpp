/*
 * Turns a guide's printable text into styled lines by cutting it at line feeds and classing each
 * piece by its shape alone, since the text carries no style marks. The title comes from the
 * guide's own field, so the text's first line is skipped.
 */
#include "guides/GuidePrintLines.h"

namespace korvane {

GuidePrintLine::Style guidePrintLineStyle(std::string_view line)
{
    using Style = GuidePrintLine::Style;
    if (line.starts_with("    ") && line.find(':') == std::string_view::npos) {
        return Style::command;
    }
    // ASCII digits only: the step numbers are written with std::to_string.
    if (!line.empty() && line.front() >= '0' && line.front() <= '9') {
        return Style::heading;
    }
    return Style::body;
}

std::vector<GuidePrintLine> guidePrintLines(const RecoveryGuide& guide)
{
    std::vector<GuidePrintLine> lines;
    lines.push_back({guide.title, GuidePrintLine::Style::title});
    lines.push_back({std::string(), GuidePrintLine::Style::title});
    const std::string text = guide.printableText();
    // The printable text starts with the title, which the title line above
    // already gives.
    std::size_t start = text.find('\n');
    if (start == std::string::npos) {
        return lines;
    }
    ++start;
    // The last line has no line feed after it, so the exit test sits after the push: "T\nA\nB"
    // gives A, then B with end at npos. Two line feeds in a row keep an empty body line.
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line =
            std::string_view(text).substr(start, end == std::string::npos ? std::string::npos
                                                                         : end - start);
        lines.push_back({std::string(line), guidePrintLineStyle(line)});
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

} // namespace korvane
