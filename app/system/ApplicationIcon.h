#pragma once

// The application's icon. The desktop knows it by the application's
// identifier: the icon theme's "app.korvane.Korvane" (installed in hicolor
// with the program), and the same SVG compiled into the program for runs
// where no theme has it (the build tree).

#include <QIcon>

namespace korvane::app {

inline constexpr const char* applicationIconName = "app.korvane.Korvane";

// The theme's icon of that name when the theme has one, else the bundled one.
QIcon applicationIcon();

// The copy compiled into the program.
QIcon bundledApplicationIcon();

} // namespace korvane::app
