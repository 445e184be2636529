#pragma once

// The one style of the buttons that carry a screen's main action ("Agree and
// Continue", "Save Report…", "Open Settings"): filled with the accent colour,
// white text, rounded. It sets only the look: the button's shortcut, default
// state, size and enabled state stay the caller's.

class QPushButton;

namespace korvane::app {

void applyProminentButtonStyle(QPushButton& button);

} // namespace korvane::app
