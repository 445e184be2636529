/*
 * Answers questions about accounts and groups from the system's databases. The one-argument
 * lookup() finds the administrators group by name and passes it on; the other reads the account
 * and asks isMemberOf() about that group. An unknown account or group gives none.
 */
#include "helper-core/HelperUser.h"

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <vector>

namespace korvane {

std::optional<std::uint32_t> groupNamed(std::string_view name)
{
    struct group entry {};
    struct group* result = nullptr;
    std::vector<char> buffer(16384);
    const std::string key(name);
    // ERANGE means the entry did not fit. The buffer doubles from 16 KiB up to 16 MiB; after that,
    // result stays null and the group counts as absent.
    while (::getgrnam_r(key.c_str(), &entry, buffer.data(), buffer.size(), &result) == ERANGE &&
           buffer.size() < (1u << 24)) {
        buffer.resize(buffer.size() * 2);
    }
    if (!result) {
        return std::nullopt;
    }
    return result->gr_gid;
}

std::optional<std::uint32_t> administratorsGroup()
{
    for (const std::string_view name : {"admin", "sudo", "wheel"}) {
        if (const auto group = groupNamed(name)) {
            return group;
        }
    }
    return std::nullopt;
}

bool isMemberOf(const std::string& name, std::uint32_t primaryGroup, std::uint32_t group)
{
    // getgrouplist() gives -1 when the list does not fit, so the room doubles from 64 to 4096
    // groups; beyond that the answer is false.
    for (int capacity = 64; capacity <= 4096; capacity *= 2) {
        std::vector<gid_t> groups(static_cast<std::size_t>(capacity), 0);
        int count = capacity;
        if (::getgrouplist(name.c_str(), primaryGroup, groups.data(), &count) == -1) {
            continue;
        }
        groups.resize(static_cast<std::size_t>(std::clamp(count, 0, capacity)));
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    }
    return false;
}

std::optional<HelperUser> HelperUser::lookup(std::uint32_t uid,
                                             std::optional<std::uint32_t> administrators)
{
    struct passwd entry {};
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384, 0);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !result->pw_name || !result->pw_dir) {
        return std::nullopt;
    }
    // The entry's strings point into buffer, so they are copied before it goes away.
    const std::string home = result->pw_dir;
    if (!home.starts_with('/') || home == "/") {
        return std::nullopt;
    }
    HelperUser user{uid, result->pw_gid, result->pw_name, home, false};
    user.isAdministrator = administrators && isMemberOf(user.name, user.gid, *administrators);
    return user;
}

std::optional<HelperUser> HelperUser::lookup(std::uint32_t uid)
{
    return lookup(uid, administratorsGroup());
}

} // namespace korvane
