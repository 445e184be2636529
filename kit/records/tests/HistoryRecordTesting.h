#pragma once

// Helpers of the history records' tests: a value through its stored JSON text
// and back, and the error of a document that must not decode.

#include "records/Uuid.h"
#include "support/Json.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

// `value` written as JSON text and read back; a failure to read is reported
// and gives a default value.
template <class T> T throughJsonText(const T& value)
{
    const std::string text = encodeJsonText(value);
    auto decoded = decodeJsonText<T>(text);
    if (!decoded) {
        ADD_FAILURE() << "reading back failed: " << decoded.error().description() << "\n" << text;
        return T{};
    }
    return *decoded;
}

// The error of a JSON text that must not decode as T.
template <class T> DecodingError decodingErrorOf(std::string_view text)
{
    auto decoded = decodeJsonText<T>(text);
    if (decoded) {
        ADD_FAILURE() << "decoded although it should fail: " << text;
        return {};
    }
    return decoded.error();
}

// The keys of a JSON object, in their (sorted) order.
inline std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

// A fixed identifier whose last byte is `last`.
inline Uuid uuidNumber(std::uint8_t last)
{
    Uuid uuid;
    uuid.bytes[15] = last;
    return uuid;
}

} // namespace korvane::testing
