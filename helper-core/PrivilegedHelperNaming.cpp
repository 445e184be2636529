/*
 * Builds each name by appending to the application's identifier, so both programs reach the same
 * socket and units without exchanging them; the way back cuts the suffix off again.
 */
#include "helper-core/PrivilegedHelperNaming.h"

namespace korvane::PrivilegedHelperNaming {

std::string helperIdentifier(std::string_view applicationIdentifier)
{
    return std::string(applicationIdentifier) + std::string(helperSuffix);
}

std::string serviceUnitName(std::string_view applicationIdentifier)
{
    return helperIdentifier(applicationIdentifier) + ".service";
}

std::string socketUnitName(std::string_view applicationIdentifier)
{
    return helperIdentifier(applicationIdentifier) + ".socket";
}

std::string socketPath(std::string_view applicationIdentifier)
{
    return "/run/korvane/" + helperIdentifier(applicationIdentifier) + ".socket";
}

std::string installedHelperPath()
{
    return KORVANE_INSTALLED_HELPER;
}

std::optional<std::string> applicationIdentifier(std::string_view helperIdentifier)
{
    // With "<=" the bare text ".helper" gives none instead of an empty identifier.
    if (helperIdentifier.size() <= helperSuffix.size() ||
        !helperIdentifier.ends_with(helperSuffix)) {
        return std::nullopt;
    }
    // The view is a by-value parameter, so shortening it leaves the caller's text alone.
    helperIdentifier.remove_suffix(helperSuffix.size());
    return std::string(helperIdentifier);
}

} // namespace korvane::PrivilegedHelperNaming
