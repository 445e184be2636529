/*
 * Decides whether the application runs as a regular or a tray-only one, from facts about its
 * windows and the presence of a tray. currentWindows() turns the live top-level widgets into
 * WindowFacts, and the span functions judge such a list without touching a widget. The tray
 * functions ask DesktopTray unless g_trayOverride holds a value, which then answers for both.
 */
#include "window/MenuBarPolicy.h"

#include "window/DesktopTray.h"

#include <QApplication>
#include <QWidget>

namespace korvane::app::MenuBarPolicy {

bool isMainWindowIdentifier(std::string_view identifier)
{
    return identifier.starts_with("main");
}

bool isMainWindowVisible(std::span<const WindowFacts> windows)
{
    for (const auto& window : windows)
        if (isMainWindowIdentifier(window.identifier) && window.visible && !window.minimized)
            return true;
    return false;
}

bool hasMainCapableWindow(std::span<const WindowFacts> windows)
{
    for (const auto& window : windows)
        if ((window.visible || window.minimized) && window.canBecomeMain)
            return true;
    return false;
}

// A minimised ordinary window keeps the application regular, although isMainWindowVisible() is
// false for it.
ActivationPolicy wantedPolicy(bool iconShown, bool trayAvailable,
                              std::span<const WindowFacts> windows)
{
    return iconShown && trayAvailable && !hasMainCapableWindow(windows)
               ? ActivationPolicy::accessory
               : ActivationPolicy::regular;
}

namespace {

// No value means DesktopTray is asked; setting nullopt returns to that.
std::optional<bool> g_trayOverride;

} // namespace

std::vector<WindowFacts> currentWindows()
{
    std::vector<WindowFacts> facts;
    if (!qApp)
        return facts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isWindow())
            continue;
        const Qt::WindowType type = widget->windowType();
        // A window of type Qt::Popup, such as MenuBarPanel, is not ordinary, so opening the panel
        // does not make the application regular.
        const bool ordinary = type == Qt::Window || type == Qt::Dialog;
        const bool minimized = widget->isMinimized();
        // Qt hides nothing when a window is minimised, so "visible" means on
        // screen and not minimised is told apart below.
        facts.push_back({widget->objectName().toStdString(), widget->isVisible() && !minimized,
                         minimized, ordinary});
    }
    return facts;
}

bool isMainWindowVisible()
{
    const auto windows = currentWindows();
    return isMainWindowVisible(windows);
}

bool trayAvailable()
{
    if (g_trayOverride)
        return *g_trayOverride;
    return DesktopTray::shared().isAvailable();
}

void whenTrayKnown(std::function<void()> then)
{
    if (g_trayOverride) {
        if (then)
            then();
        return;
    }
    DesktopTray::shared().whenKnown(std::move(then));
}

void setTrayAvailableOverride(std::optional<bool> available)
{
    g_trayOverride = available;
}

} // namespace korvane::app::MenuBarPolicy
