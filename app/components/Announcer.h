#pragma once

// Speaks short texts to assistive technology: an element of its window, in
// the role of a notification, that takes each text as its name and comes
// into view with it. Screen readers speak a notification that appears, so a
// text is said even though nothing on screen has the focus near it. It draws
// nothing, takes no room in a layout and never takes the focus.
//
// Main thread only.

#include <QWidget>
#include <string>

namespace korvane::app {

class Announcer : public QWidget {
public:
    explicit Announcer(QWidget* parent);

    // Says `text`; the same text again is said again.
    void announce(const std::string& text);
};

} // namespace korvane::app
