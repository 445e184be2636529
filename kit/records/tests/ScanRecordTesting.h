#pragma once

// Helpers of the scan records' tests: a value through its JSON text and back,
// and the error of a document that must not decode.

#include "HistoryRecordTesting.h"
#include "support/Json.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::scantest {

// `value` written as JSON text and read back; none (and a test failure) when
// reading back fails.
template <class T> std::optional<T> roundTrip(const T& value)
{
    const std::string text = encodeJsonText(value);
    auto decoded = decodeJsonText<T>(text);
    if (!decoded) {
        ADD_FAILURE() << "reading back failed: " << decoded.error().description() << "\n" << text;
        return std::nullopt;
    }
    return *decoded;
}

// The error of a JSON text that must not decode as T.
template <class T> std::optional<DecodingError> errorDecoding(std::string_view text)
{
    auto decoded = decodeJsonText<T>(text);
    if (decoded) {
        ADD_FAILURE() << "decoded although it should fail: " << text;
        return std::nullopt;
    }
    return decoded.error();
}

// `json` with `key` removed (or replaced by `value` when given).
inline Json without(Json json, const std::string& key)
{
    json.erase(key);
    return json;
}
inline Json with(Json json, const std::string& key, Json value)
{
    json[key] = std::move(value);
    return json;
}

using korvane::testing::keysOf;

} // namespace korvane::scantest
