#include "components/WindowSurface.h"

#include "components/Theme.h"

#include <QDialog>
#include <QEvent>

namespace korvane::app {

bool applyWindowBackground(QWidget* view)
{
    if (!view)
        return false;
    QWidget* window = view->window();
    if (!window)
        return false;
    const bool isSheet = window->windowType() == Qt::Sheet ||
                         (qobject_cast<QDialog*>(window) && window->parentWidget());
    if (isSheet)
        return false;
    const QColor colour = Palette::windowBackground(currentAppearance());
    if (window->autoFillBackground() && window->palette().color(QPalette::Window) == colour)
        return false;
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return true;
}

WindowSurface::WindowSurface(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("windowSurface");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void WindowSurface::showEvent(QShowEvent*)
{
    applyWindowBackground(this);
}

void WindowSurface::changeEvent(QEvent* event)
{
    // Repainting the window changes its palette, which reaches this view as a
    // palette change: the equality check in applyWindowBackground ends it.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        applyWindowBackground(this);
    QWidget::changeEvent(event);
}

} // namespace korvane::app
