#pragma once

// The account behind a connection to the helper, looked up from its user id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct HelperUser {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0; // the account's primary group
    std::string name;
    std::string home; // absolute, never "/" itself
    bool isAdministrator = false;

    // The account of `uid`; none when it has no account, no name, or a home
    // folder that is not absolute or is "/". `administrators` is the group
    // whose members are administrators (administratorsGroup() when none is
    // given); membership counts through the primary and secondary groups.
    static std::optional<HelperUser> lookup(std::uint32_t uid,
                                            std::optional<std::uint32_t> administrators);
    static std::optional<HelperUser> lookup(std::uint32_t uid);

    bool operator==(const HelperUser&) const = default;
};

// The system's administrators group: "admin" when it exists, else "sudo",
// else "wheel"; none when there is none of them.
std::optional<std::uint32_t> administratorsGroup();
// The group named `name`, if it exists.
std::optional<std::uint32_t> groupNamed(std::string_view name);

// Whether the account `name` with primary group `primaryGroup` belongs to
// `group`, as the system's group list says.
bool isMemberOf(const std::string& name, std::uint32_t primaryGroup, std::uint32_t group);

} // namespace korvane
