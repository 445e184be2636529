#include "operations/PrivilegedHelperAvailability.h"

#include "support/Localized.h"

#include <utility>

namespace korvane {

PrivilegedHelperAvailability PrivilegedHelperAvailability::enabled(std::string version)
{
    return {Kind::enabled, std::move(version), {}, {}};
}

PrivilegedHelperAvailability PrivilegedHelperAvailability::outdated(std::string installed,
                                                                    std::string expected)
{
    return {Kind::outdated, std::move(installed), std::move(expected), {}};
}

PrivilegedHelperAvailability PrivilegedHelperAvailability::unsupported(std::string message)
{
    return {Kind::unsupported, {}, {}, std::move(message)};
}

PrivilegedHelperAvailability PrivilegedHelperAvailability::unavailable(std::string message)
{
    return {Kind::unavailable, {}, {}, std::move(message)};
}

PrivilegedHelperAvailability PrivilegedHelperAvailability::of(Kind kind)
{
    return {kind, {}, {}, {}};
}

std::string PrivilegedHelperAvailability::sentence() const
{
    switch (kind) {
    case Kind::enabled:
        return localized("Korvane's administrator helper is on.", "");
    case Kind::outdated:
        return localized("Korvane's administrator helper is out of date (version %@, expected "
                         "%@). Quit and reopen Korvane, then try again.",
                         "", {version, expectedVersion});
    case Kind::notRegistered:
        return localized("Korvane's administrator helper is off. Turn it on in Settings › "
                         "Advanced to remove apps that need administrator access.",
                         "");
    case Kind::requiresApproval:
        return localized("Korvane's administrator helper is waiting for approval in System "
                         "Settings › General › Login Items & Extensions.",
                         "");
    case Kind::unsupported:
    case Kind::unavailable:
        break;
    }
    return message;
}

} // namespace korvane
