#pragma once

// The measurement saved just before the user restarts into Recovery to follow
// a recovery guide; after the return the application compares free space
// (and Apple Intelligence storage) with it. The history holds at most one.

#include "records/Uuid.h"
#include "support/Date.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct RecoverySession {
    Uuid id;
    Date createdAt;
    std::string guideTitle;
    std::string ruleID;
    std::int64_t availableBytesBefore = 0;
    std::optional<std::int64_t> assetBytesBefore; // none without an Apple Intelligence report
    std::vector<std::string> assetGroupsBefore;
    std::string osBuild;

    bool operator==(const RecoverySession&) const = default;
};

// Every field under its own name; "assetBytesBefore" omitted when absent,
// "assetGroupsBefore" always written. Sizes must not be negative.
template <> struct JsonCodec<RecoverySession> {
    static Json encode(const RecoverySession& value);
    static RecoverySession decode(const JsonDecoder& decoder);
};

} // namespace korvane
