#pragma once

// Application names for folders in a user's Library that are named after an
// application's bundle identifier (possibly behind a developer-team prefix or
// "group.") or after one of its internal names.
//
// Built from the Info.plist files of the applications in the standard
// application folders; the process keeps one lookup in a shared cache that is
// read again at most once a day.

#include "support/Clock.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct AppNameLookup {
    // Lower-cased bundle identifier → display name.
    std::map<std::string, std::string> byIdentifier;
    // Lower-cased alias (bundle name, executable name, bundle file name
    // without extension) → display name.
    std::map<std::string, std::string> byName;

    bool operator==(const AppNameLookup&) const = default;

    // The lookup of the applications found in `folders` (searched three folder
    // levels deep). Bundles without a readable Info.plist holding a dictionary
    // are skipped; values of the wrong type count as absent. Among bundles
    // with one identifier the last in path order names it; among bundles
    // sharing an alias the first keeps it.
    static AppNameLookup applicationsIn(const std::vector<std::string>& folders);

    // "/Applications", "/Applications/Utilities", "/System/Applications",
    // "/System/Applications/Utilities" and `home`/Applications, in this order.
    static std::vector<std::string> standardFolders(const std::string& home);

    // applicationsIn() of the standard folders of this process's home folder.
    static AppNameLookup readInstalled();

    // The display name of the application a folder named `folder` belongs
    // to, or none when no application is known for it or its display name is
    // exactly the folder name.
    std::optional<std::string> label(std::string_view folder) const;

    // The process-wide cache of the installed applications' lookup.
    class Cache {
    public:
        static constexpr double refreshSeconds = 86'400;

        Cache(std::shared_ptr<const Clock> clock, std::function<AppNameLookup()> read);
        Cache(const Cache&) = delete;
        Cache& operator=(const Cache&) = delete;

        // The one shared cache, made on first use (safe when first uses race)
        // with the system clock and readInstalled().
        static Cache& shared();

        // The cached lookup while it is less than a day old (a clock set back
        // counts as fresh); otherwise reads again first. A read runs under the
        // lock, so concurrent callers wait for it rather than read too. The
        // lookup handed out is never changed, so it is used without the lock.
        std::shared_ptr<const AppNameLookup> current();

    private:
        std::mutex m_lock;
        std::shared_ptr<const Clock> m_clock;
        std::function<AppNameLookup()> m_read;
        std::shared_ptr<const AppNameLookup> m_lookup; // guarded by m_lock; null until read
        Date m_readAt;                                 // guarded by m_lock
    };

    // Cache::shared().current().
    static std::shared_ptr<const AppNameLookup> installed();
};

} // namespace korvane
