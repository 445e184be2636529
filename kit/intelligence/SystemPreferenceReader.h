#pragma once

// Reads the Siri switch and the managed Apple Intelligence restrictions from
// other programs' preference domains.
//
// A domain's user value comes from `<userPreferences>/<domain>.plist`. A value
// is forced (set by an administrator's configuration profile) only when it
// stands in `<folder>/<domain>.plist` of one of the managed folders, and only
// when that file is a regular file owned by `managedOwner` (root) that neither
// its group nor anyone else may write: a file anyone else could have written
// says nothing about what an administrator decided, so it is ignored. A forced
// value wins over the user's, as the system's own lookup does.
//
// On this platform none of these files normally exists: Siri reads as unknown
// and no restriction is reported. Nothing here fails; every unreadable or
// malformed file counts as absent.
//
// Immutable; each call reads the files anew on the calling thread.

#include "intelligence/AIRestriction.h"
#include "intelligence/SiriState.h"
#include "paths/PathContext.h"
#include "platform/PropertyList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class SystemPreferenceReader {
public:
    struct Locations {
        std::string userPreferences;                 // the user's preferences folder
        std::vector<std::string> managedPreferences; // folders of forced values, first wins
        std::uint32_t managedOwner = 0;              // who must own a managed file

        bool operator==(const Locations&) const = default;
    };

    static constexpr std::string_view assistantDomain = "com.apple.assistant.support";
    static constexpr std::string_view assistantEnabledKey = "Assistant Enabled";
    static constexpr std::string_view restrictionsDomain = "com.apple.applicationaccess";

    // ~/Library/Preferences, then "/Library/Managed Preferences/<userName>"
    // and "/Library/Managed Preferences" under the context's system root.
    static Locations standardLocations(const PathContext& context, std::string_view userName);

    explicit SystemPreferenceReader(Locations locations);

    // "Assistant Enabled" of com.apple.assistant.support: enabled when it is
    // a number (a Boolean, integer or real) that is true (not zero), disabled
    // when it is a false one, unknown when it is missing or anything else
    // (a text such as "True" included).
    SiriState siriEnabled() const;

    // The six Apple Intelligence keys of com.apple.applicationaccess, in a
    // fixed order, each only when its value is forced; restricted when the
    // forced value is a false number, not restricted otherwise (a forced key
    // without a usable value included).
    std::vector<AIRestriction> restrictions() const;

    // The value of `key` in `domain`: the forced one when there is one, else
    // the user's; none when neither file holds it.
    std::optional<platform::PropertyListValue> applicationValue(std::string_view domain,
                                                                std::string_view key) const;
    // Whether a trusted managed file of `domain` holds `key`.
    bool isForced(std::string_view domain, std::string_view key) const;

private:
    std::optional<platform::PropertyListValue> forcedValue(std::string_view domain,
                                                           std::string_view key) const;

    Locations m_locations;
};

} // namespace korvane
