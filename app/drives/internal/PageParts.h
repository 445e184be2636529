#pragma once

// Small parts the drive page and the games pages share.

#include <QLabel>
#include <string>

class QVBoxLayout;

namespace korvane::app::drives_internal {

// A wrapping label in the secondary text colour.
QLabel* secondaryLabel(const std::string& text, double size = 12);
// Takes every widget and inner layout out of `layout`, hiding the widgets and
// deleting them later.
void clearLayout(QVBoxLayout* layout);

} // namespace korvane::app::drives_internal
