#pragma once

// Titles of the main window's buttons and labels. Their symbols come from
// the shared components' table (symbolGlyph), so that every screen draws a
// symbol with the same character.

#include <string>
#include <string_view>

namespace korvane::app {

// "glyph  title": a label with its symbol's glyph in front.
std::string withSymbol(std::string_view symbol, const std::string& title);

} // namespace korvane::app
