#pragma once

// Byte counts read from stored JSON.
//
// The integer codec already refuses fractions, non-finite numbers and values
// outside signed 64 bits. A size cannot be negative either: a stored record
// that says so is damaged, and reading it fails instead of letting a negative
// size flow into sums and texts. Changes of size (deltas, free-space changes)
// are signed and are read with the plain integer codec.

#include "support/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A byte count at the decoder's position: dataCorrupted when negative.
std::int64_t decodeByteCount(const JsonDecoder& decoder);

// A required byte count under `key` (keyNotFound, valueNotFound as required()).
std::int64_t requiredByteCount(const JsonDecoder& decoder, std::string_view key);

// An optional byte count under `key`: missing or null gives none.
std::optional<std::int64_t> optionalByteCount(const JsonDecoder& decoder, std::string_view key);

// A required object of path → byte count under `key` (keyNotFound,
// valueNotFound as required()); names follow the lossless rule like every map
// keyed by text.
std::map<std::string, std::int64_t> requiredByteCounts(const JsonDecoder& decoder,
                                                       std::string_view key);

// The same, optional: missing or null gives none.
std::optional<std::map<std::string, std::int64_t>> optionalByteCounts(const JsonDecoder& decoder,
                                                                      std::string_view key);

} // namespace korvane
