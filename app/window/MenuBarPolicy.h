#pragma once

// The application's two modes: a regular application while one of its
// ordinary windows is open, and a tray-only ("accessory") application while
// only its menu-bar extra is present. On this desktop the accessory mode
// means the program keeps running in the tray when its last window closes;
// without a system tray there is no accessory mode and closing the main
// window quits, as a regular desktop program does.
//
// The decisions are plain functions over window facts; the live functions
// read the application's top-level widgets. Main thread only.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

enum class ActivationPolicy { regular, accessory };

// What the policy needs to know of one top-level window.
struct WindowFacts {
    std::string identifier; // the object name; empty without one
    bool visible = false;
    bool minimized = false;
    bool canBecomeMain = false; // an ordinary window (not a popup, tool tip or panel)

    bool operator==(const WindowFacts&) const = default;
};

namespace MenuBarPolicy {

// A main window's identifier starts with "main" (case-sensitive); an empty
// identifier never counts.
bool isMainWindowIdentifier(std::string_view identifier);
// The first main window that is visible and not minimised.
bool isMainWindowVisible(std::span<const WindowFacts> windows);
// Some window that can become main is visible or minimised.
bool hasMainCapableWindow(std::span<const WindowFacts> windows);
// Accessory only with the icon shown, a tray to show it in, and no
// main-capable window open.
ActivationPolicy wantedPolicy(bool iconShown, bool trayAvailable,
                              std::span<const WindowFacts> windows);

// --- live, over the application's windows -------------------------------------

std::vector<WindowFacts> currentWindows();
bool isMainWindowVisible();
// Whether the desktop offers a system tray now (DesktopTray, which follows
// it; tests may override it).
bool trayAvailable();
void setTrayAvailableOverride(std::optional<bool> available);
// Runs `then` once whether there is a tray is known (the desktop's watcher
// answered, which nothing waits for); at once under the override.
void whenTrayKnown(std::function<void()> then);

} // namespace MenuBarPolicy

} // namespace korvane::app
