/*
 * Pure checks on their arguments, with no state and no system calls, so the caller must first find
 * out the user, the account and the administrator's standing.
 */
#include "helper-core/PrivilegedHelperPolicy.h"

#include <algorithm>

namespace korvane::PrivilegedHelperPolicy {

namespace {

bool isAsciiLetterOrDigit(char c)
{
    // Compares ranges itself because std::isalnum depends on the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool isValidBundleIdentifier(std::string_view identifier)
{
    // "a.b" is the shortest form that passes; "a..b", ".ab" and "abc" fail.
    return identifier.size() >= 3 && identifier.size() <= 255 &&
           identifier.find('.') != std::string_view::npos && !identifier.starts_with('.') &&
           !identifier.ends_with('.') && identifier.find("..") == std::string_view::npos &&
           std::ranges::all_of(
               identifier, [](char c) { return isAsciiLetterOrDigit(c) || c == '-' || c == '.'; });
}

bool isValidTeamIdentifier(std::string_view identifier)
{
    return identifier.size() == 10 && std::ranges::all_of(identifier, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

bool shouldAcceptConnection(const std::optional<CodeSigningRequirement>& requirement,
                            std::uint32_t userID, bool accountExists)
{
    return requirement.has_value() && userID != 0 && accountExists;
}

bool answersPlace(std::string_view placeID, bool isAdministrator)
{
    // A place is refused by exact id, so another id for crash dumps must be added here.
    return isAdministrator || (placeID != "logs.crash" && placeID != "logs.coredump");
}

} // namespace korvane::PrivilegedHelperPolicy
