#pragma once

#include "support/Json.h"

#include <cstdint>
#include <string>

namespace korvane {

// One recipe's share of a storage event. Identified in lists by `ruleID`, so
// two contributors of one recipe are the same entry even when their bytes differ.
struct EventContributor {
    std::string ruleID;
    std::string title;
    std::int64_t bytes = 0; // its share of the change; negative when it shrank

    const std::string& id() const { return ruleID; }

    bool operator==(const EventContributor&) const = default;
};

// {"ruleID", "title", "bytes"}, all three required.
template <> struct JsonCodec<EventContributor> {
    static Json encode(const EventContributor& value);
    static EventContributor decode(const JsonDecoder& decoder);
};

} // namespace korvane
