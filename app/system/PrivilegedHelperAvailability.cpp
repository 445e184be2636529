#include "PrivilegedHelperAvailability.h"

#include <utility>

namespace korvane::app {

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

} // namespace korvane::app
