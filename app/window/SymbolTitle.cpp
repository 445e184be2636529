#include "window/SymbolTitle.h"

#include "components/ComponentRules.h"

namespace korvane::app {

std::string withSymbol(std::string_view symbol, const std::string& title)
{
    return symbolGlyph(symbol) + "  " + title;
}

} // namespace korvane::app
