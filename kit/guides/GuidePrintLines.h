#pragma once

// The printed and PDF form of a recovery guide as styled lines: the title once
// in the title style, then every line of the printable text after its own
// title line, each classed by its shape so the printer can give it a font.
// Pure.

#include "guides/RecoveryGuide.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct GuidePrintLine {
    enum class Style {
        title,   // the guide's title, followed by an empty line
        command, // four spaces in front and no colon anywhere: a command to type
        heading, // starts with a digit: a step heading ("2. Restart …")
        body,    // everything else: empty lines, prose, labelled command lines
    };

    std::string text;
    Style style = Style::body;

    bool operator==(const GuidePrintLine&) const = default;
};

// The style of one line of a guide's printable text (not its first line). A
// line indented by four spaces that holds a colon is an explanation line
// ("    What it does: …"), so it stays body text; an unindented line that
// starts with a digit is a heading even in a step's body.
GuidePrintLine::Style guidePrintLineStyle(std::string_view line);

// The guide's title, an empty line, then the printable text's lines after its
// first, each with its style. The title appears once.
std::vector<GuidePrintLine> guidePrintLines(const RecoveryGuide& guide);

} // namespace korvane
