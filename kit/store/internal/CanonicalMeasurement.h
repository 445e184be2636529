#pragma once

// A fast reader of the one stored record that a history holds by the hundred
// thousand: the recipe measurements of its snapshots. It reads only the exact
// form the store itself writes (compact JSON, plain strings without escapes,
// integers without sign, fraction or exponent, each known key once and no
// other key) straight into the record, without building a JSON document.
// Anything else, even a valid document, is declined, and the caller then
// decodes with the record's own codec, which has the final word on what is
// valid. A text it accepts decodes to exactly what the codec gives.

#include "records/RuleMeasurement.h"
#include "support/SharedTextPool.h"

#include <expected>
#include <optional>
#include <string_view>

namespace korvane::internal {

// With a pool, the record's texts are the pool's shared ones.
std::optional<RuleMeasurement> readCanonicalMeasurement(std::string_view json,
                                                        SharedTextPool* pool = nullptr);

// The measurement in `json`: the fast reader's result, or else the codec's;
// with a pool, its texts are the pool's either way.
std::expected<RuleMeasurement, DecodingError> decodeMeasurement(std::string_view json,
                                                                SharedTextPool* pool = nullptr);

} // namespace korvane::internal
