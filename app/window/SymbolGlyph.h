#pragma once

// The glyphs of the main window's symbols ("house", "checklist", ...), in
// addition to the shared components' table: a character every desktop font
// has, so that icons look the same offscreen, in screenshots and on any
// desktop theme.

#include <string>
#include <string_view>

namespace korvane::app {

// The glyph for `symbol`: the window's own, else the components' (a bullet
// for a name neither knows).
std::string windowGlyph(std::string_view symbol);
// "glyph  title": a label with its icon in front.
std::string withSymbol(std::string_view symbol, const std::string& title);
// A text for a button's title: "&" doubled, so it shows instead of marking a
// keyboard mnemonic ("Privacy & Access").
std::string buttonTitle(const std::string& text);

} // namespace korvane::app
