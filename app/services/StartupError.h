#pragma once

// Why the services could not be started: the controller keeps it and the main
// window shows it in place of its pages.

#include <optional>
#include <string>

namespace korvane::app {

struct StartupError {
    enum class Kind {
        recipes, // the built-in recipes could not be loaded
        history, // the history database could not be opened or brought up to date
        other,   // the Demo Mode services could not be built, or another failure
    };

    Kind kind = Kind::other;
    // The plain description of the underlying error.
    std::string underlying;
    // The history database's path (history only).
    std::optional<std::string> location;
    // Whether moving the history aside can let the next start succeed
    // (history only): not when an earlier version's history failed to move.
    bool movingAsideHelps = true;

    bool operator==(const StartupError&) const = default;

    static StartupError recipes(std::string underlying);
    static StartupError history(std::string underlying, std::string location,
                                bool movingAsideHelps = true);
    static StartupError other(std::string underlying);

    // The text shown to the user.
    std::string description() const;
};

} // namespace korvane::app
