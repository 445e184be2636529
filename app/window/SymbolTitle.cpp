#include "window/SymbolTitle.h"

#include "components/ComponentRules.h"

namespace korvane::app {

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
