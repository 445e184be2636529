#pragma once

// What assistive technology reads of the blocks canvas: one container named
// "Storage map" whose children are the level's blocks, each with its
// sentence as its name, its rectangle, the button role when it opens, and
// two actions: press (open or select, as a click does) and "Select".

#include <QAccessibleWidget>

namespace korvane::app {

// Makes the blocks canvas answer with its block elements. Safe to call more
// than once.
void installMapBlocksAccessibility();

} // namespace korvane::app
