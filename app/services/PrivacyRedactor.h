#pragma once

// The personal details that reports and exports must not show: the home
// folder's path, the user's short and full names and the computer's host
// names. A plain value, built once per start of the services.

#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct PrivacyRedactor {
    std::string homePath;
    std::string userName;
    std::optional<std::string> fullUserName;
    std::vector<std::string> hostNames;

    bool operator==(const PrivacyRedactor&) const = default;

    // The current user's home path, login name and full name (the account's
    // GECOS name, when it has one), and the machine's host name with and
    // without its ".local" form. Never fails: what cannot be read is left out.
    static PrivacyRedactor current();
};

} // namespace korvane::app
