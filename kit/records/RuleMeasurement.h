#pragma once

#include "records/ItemPlaces.h"
#include "support/Json.h"
#include "support/SharedText.h"
#include "support/SharedTextList.h"
#include "vocabulary/StorageCategory.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One recipe's measurement as a snapshot keeps it. A history holds these by
// the hundred thousand, nearly all with the texts of the rows before them, so
// the texts and the subject lists are shared ones (see SharedText and
// SharedTextList): a loaded history keeps each recipe's id, owner and list of
// subjects once.
struct RuleMeasurement {
    SharedText ruleID;
    StorageCategory category = StorageCategory::unclassified; // at measurement time
    // Copied from an earlier snapshot rather than measured by this one's scan.
    // (Beside the category, so that the two fill one word of the record.)
    bool isCarriedForward = false;
    SharedText ownerID;
    SharedText ownerName; // display name at measurement time
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0; // every sum of a snapshot uses this field
    std::int64_t itemCount = 0;
    SharedTextList subjects;                    // as the recipe's scan result named them
    std::optional<std::int64_t> cloudOnlyBytes; // absent when the scan did not report them
    // Where the measured items lie in the home; absent when the scan did not
    // say (a record of an older release, a scan without a home), present and
    // empty when nothing measured lies in the home.
    std::optional<ItemPlaces> foundIn;

    bool operator==(const RuleMeasurement&) const = default;
};

// Every key required but "cloudOnlyBytes", which is omitted when absent (and
// written when 0), and "foundIn" (an object of home-relative path → byte
// count), omitted when absent. Byte counts and the item count must be at least 0.
template <> struct JsonCodec<RuleMeasurement> {
    static Json encode(const RuleMeasurement& value);
    static RuleMeasurement decode(const JsonDecoder& decoder);
};

} // namespace korvane
