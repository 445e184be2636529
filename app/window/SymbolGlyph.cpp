#include "window/SymbolGlyph.h"

#include <array>
#include <utility>

namespace korvane::app {

std::string symbolGlyph(std::string_view symbol)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> glyphs{{
        {"house", "\u2302"},
        {"arrow.up.arrow.down", "\u21C5"},
        {"checklist", "\u2630"},
        {"square.grid.2x2", "\u25A6"},
        {"plus.square.on.square", "\u25EB"},
        {"chart.xyaxis.line", "\u2197"},
        {"clock.arrow.circlepath", "\u21BA"},
        {"externaldrive", "\u25AD"},
        {"hand.raised", "\u26BF"},
        {"gearshape", "\u2699"},
        {"play.rectangle", "\u25B6"},
        {"stop.circle", "\u25A0"},
        {"arrow.clockwise", "\u21BB"},
        {"chevron.down", "\u25BE"},
        {"chevron.right", "\u203A"},
        {"checkmark.circle", "\u2713"},
        {"circle.dashed", "\u25CC"},
        {"pause.circle", "\u2016"},
        {"exclamationmark.triangle", "\u26A0"},
        {"exclamationmark.triangle.fill", "\u26A0"},
    }};
    for (const auto& [name, glyph] : glyphs)
        if (name == symbol)
            return std::string(glyph);
    return "\u2022";
}

std::string withSymbol(std::string_view symbol, const std::string& title)
{
    return symbolGlyph(symbol) + "  " + title;
}

std::string buttonTitle(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

} // namespace korvane::app
