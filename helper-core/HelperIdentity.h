#pragma once

// What the helper knows about itself when it starts. Its identifier and
// version are build settings of the program; the application bundle that
// encloses it is read from the program's own executable (/proc/self/exe),
// never from its command line, which whoever starts it chooses.

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct HelperIdentity {
    std::optional<std::string> helperIdentifier;     // "app.korvane.Korvane.helper"
    std::optional<std::string> clientIdentifier;     // the application it serves
    std::string version;                             // the build version, "0" when unknown
    std::optional<std::string> enclosingApplication; // the ".app" folder holding the helper
    // The installed application executable whose processes may connect.
    std::string clientExecutable;

    // The identity of this program, from its build settings: an empty
    // identifier or version counts as none ("0" for the version).
    static HelperIdentity current(std::string_view helperIdentifier, std::string_view version,
                                  std::string clientExecutable);

    // The application bundle whose Contents/<folder>/ holds `executable`: the
    // folder three levels above it, when its name ends in ".app".
    static std::optional<std::string> enclosingApplicationOf(std::string_view executable);

    bool operator==(const HelperIdentity&) const = default;
};

} // namespace korvane
