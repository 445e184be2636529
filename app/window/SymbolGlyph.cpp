#include "window/SymbolGlyph.h"

#include "components/ComponentRules.h"

#include <array>
#include <utility>

namespace korvane::app {

std::string windowGlyph(std::string_view symbol)
{
    static constexpr std::pair<std::string_view, std::string_view> glyphs[] = {
        {"house", "\u2302"},
        {"arrow.up.arrow.down", "\u21C5"},
        {"checklist", "\u2630"},
        {"square.grid.2x2", "\u25A6"},
        {"plus.square.on.square", "\u25EB"},
        {"chart.xyaxis.line", "\u2197"},
        {"play.rectangle", "\u25B6"},
        {"stop.circle", "\u25A0"},
        {"arrow.clockwise", "\u21BB"},
        {"chevron.down", "\u25BE"},
        {"checkmark.circle", "\u2713"},
        {"circle.dashed", "\u25CC"},
        {"pause.circle", "\u2016"},
        {"exclamationmark.triangle", "\u26A0"},
        {"exclamationmark.triangle.fill", "\u26A0"},
    };
    for (const auto& [name, glyph] : glyphs)
        if (name == symbol)
            return std::string(glyph);
    return symbolGlyph(symbol);
}

std::string withSymbol(std::string_view symbol, const std::string& title)
{
    return windowGlyph(symbol) + "  " + title;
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
