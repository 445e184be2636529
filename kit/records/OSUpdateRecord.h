#pragma once

#include "support/Date.h"
#include "support/Json.h"

#include <string>

namespace korvane {

// One installed system update.
struct OSUpdateRecord {
    Date date; // when the update was installed
    std::string version;
    std::string displayName;

    // version, "@", and the whole seconds from 1970 to `date` cut toward zero
    // (15.1@1000; negative before 1970).
    std::string id() const;

    bool operator==(const OSUpdateRecord&) const = default;
};

// "date", "version", "displayName", all required.
template <> struct JsonCodec<OSUpdateRecord> {
    static Json encode(const OSUpdateRecord& value);
    static OSUpdateRecord decode(const JsonDecoder& decoder);
};

} // namespace korvane
