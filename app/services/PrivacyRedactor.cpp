/*
 * Gathers the details from the path context, the account database and the host name. Each source
 * fills its own fields and leaves them empty when it gives nothing.
 */
#include "services/PrivacyRedactor.h"

#include "paths/PathContext.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace korvane::app {

namespace {

// The account's full name: the first comma-separated field of its GECOS entry.
std::optional<std::string> fullName(const passwd& account)
{
    if (!account.pw_gecos) {
        return std::nullopt;
    }
    std::string name(account.pw_gecos);
    name = name.substr(0, name.find(','));
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

} // namespace

PrivacyRedactor PrivacyRedactor::current()
{
    PrivacyRedactor redactor;
    redactor.homePath = PathContext::current().home;

    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles from 4096 bytes up to 1 MiB; past
    // that the account counts as not found.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // The entry's strings point into `buffer`, so they are copied while it lives.
    if (found) {
        if (found->pw_name) {
            redactor.userName = found->pw_name;
        }
        redactor.fullUserName = fullName(*found);
    }

    std::array<char, 256> host{};
    if (::gethostname(host.data(), host.size() - 1) == 0 && host[0] != '\0') {
        const std::string name(host.data());
        const std::string shortName = name.substr(0, name.find('.'));
        // "desk.lan" gives "desk", "desk.local" and "desk.lan"; for plain "desk" the third repeats
        // the first and is skipped.
        for (const std::string& candidate : {shortName, shortName + ".local", name}) {
            if (std::ranges::find(redactor.hostNames, candidate) == redactor.hostNames.end()) {
                redactor.hostNames.push_back(candidate);
            }
        }
    }
    return redactor;
}

} // namespace korvane::app
