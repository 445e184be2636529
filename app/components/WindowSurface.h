#pragma once

#include <QWidget>

namespace korvane::app {

// Paints the window that hosts `view` (or `view` itself when it is a window)
// in the application's window colour.
// Leaves it alone when that window is a sheet
// (a dialog over another window, which sets its own background) and when the
// window already has the colour. Returns whether it changed the window.
bool applyWindowBackground(QWidget* view);

// A background view for a window's content: paints its window when it is
// placed in one and again when the appearance changes. Draws nothing itself
// and is hidden from assistive technology.
class WindowSurface : public QWidget {
public:
    explicit WindowSurface(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;
};

} // namespace korvane::app
