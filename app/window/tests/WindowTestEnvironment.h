#pragma once

// One application for the whole test executable; widgets render offscreen
// with a light appearance and without animations.

#include <QWidget>
#include <string>

namespace korvane::app::testing {

// The descendant of `root` with the object name `identifier` (the dotted
// accessibility identifier), or null.
template <typename T = QWidget> T* find(QWidget* root, const std::string& identifier)
{
    return root->findChild<T*>(QString::fromStdString(identifier));
}

// Lets queued events and layouts run.
void settle();

} // namespace korvane::app::testing
