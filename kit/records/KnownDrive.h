#pragma once

// A drive the user chose to keep an eye on, remembered between launches even
// while it is unplugged. Identified in lists by its drive's id.

#include "records/Drive.h"
#include "support/Date.h"
#include "support/Json.h"

#include <string>

namespace korvane {

struct KnownDrive {
    Drive drive;   // as it was when last seen
    Date lastSeen; // when it was last seen connected

    const std::string& id() const { return drive.id; }

    bool operator==(const KnownDrive&) const = default;
};

// {"drive": <Drive>, "lastSeen": date}, both required.
template <> struct JsonCodec<KnownDrive> {
    static Json encode(const KnownDrive& value);
    static KnownDrive decode(const JsonDecoder& decoder);
};

} // namespace korvane
