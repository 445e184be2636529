#pragma once

// JSON coding of records.
//
// Every stored record is a JSON document: object keys sorted on writing (the
// Json type keeps its keys sorted), dates as seconds since 1970, enumerations
// with text forms as that text, and an enumeration with associated values as
// an object with exactly one key naming the case. Text goes through the
// lossless rule of LosslessText.h, so no name can make encoding fail.
//
// A type takes part by specialising JsonCodec:
//
//   template <> struct JsonCodec<Folder> {
//       static Json encode(const Folder& value);
//       static Folder decode(const JsonDecoder& decoder);
//   };
//
// Decoding reports its failure by throwing JsonDecodingException from inside
// the codecs; fromJson() and decodeJsonText() turn it into a DecodingError at
// the edge, so callers never see the exception.

#include "support/Date.h"
#include "support/EnumText.h"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvane {

using Json = nlohmann::json;

struct DecodingError {
    enum class Kind {
        keyNotFound,   // a required key is missing
        valueNotFound, // a required value is null
        typeMismatch,  // the value has another JSON type
        dataCorrupted, // the value has the right type but is not acceptable
    };
    Kind kind = Kind::dataCorrupted;
    std::string codingPath; // "rules[3].cleanup.mechanism"; empty at the top
    std::string message;

    // "<message> (at <codingPath>)", or just the message at the top level.
    std::string description() const;

    bool operator==(const DecodingError&) const = default;
};

class JsonDecodingException : public std::runtime_error {
public:
    explicit JsonDecodingException(DecodingError error);
    const DecodingError& error() const { return m_error; }

private:
    DecodingError m_error;
};

template <class T, class Enable = void> struct JsonCodec;

// A view of one JSON value and where it sits in the document. Cheap to copy.
// Like a string_view it refers to what it came from: the document must outlive
// it, and a decoder from operator[] or at() must not outlive its parent. The
// coding path is only spelt out when an error needs it, so decoding a large
// document builds no path strings.
class JsonDecoder {
public:
    explicit JsonDecoder(const Json& json, std::string codingPath = {});

    const Json& json() const { return *m_json; }
    // "rules[3].cleanup.mechanism"; empty at the top.
    std::string codingPath() const;

    bool isNull() const { return m_json->is_null(); }
    // True when the value is an object that has `key` (with any value, null too).
    bool contains(std::string_view key) const;
    // True when the value is an object that has `key` with a value other than null.
    bool hasValue(std::string_view key) const;

    // The value under `key`; fails with keyNotFound when it is missing and with
    // typeMismatch when this value is not an object.
    JsonDecoder operator[](std::string_view key) const;
    // The element at `index`; fails unless this value is an array that long.
    JsonDecoder at(std::size_t index) const;
    std::size_t size() const; // number of array elements or object keys

    const Json::object_t& object() const; // fails unless an object
    const Json::array_t& array() const;   // fails unless an array

    template <class T> T decode() const { return JsonCodec<T>::decode(*this); }

    // A required field: missing fails with keyNotFound, null with valueNotFound.
    template <class T> T required(std::string_view key) const
    {
        JsonDecoder value = (*this)[key];
        if (value.isNull()) {
            value.fail(DecodingError::Kind::valueNotFound, "Expected a value but found null.");
        }
        return value.decode<T>();
    }

    // An optional field: missing or null gives none.
    template <class T> std::optional<T> optional(std::string_view key) const
    {
        if (!hasValue(key)) {
            return std::nullopt;
        }
        return (*this)[key].decode<T>();
    }

    // A field with a default: missing or null gives `fallback`; a present value
    // must still decode.
    template <class T> T valueOr(std::string_view key, T fallback) const
    {
        if (!hasValue(key)) {
            return fallback;
        }
        return (*this)[key].decode<T>();
    }

    // The one-key object form of an enumeration with associated values. Counts
    // only the keys among `cases`, as the object may carry nothing else; fails
    // with "Invalid number of keys found, expected one." unless exactly one of
    // them is present. Returns the case's name and a decoder of its values.
    std::pair<std::string, JsonDecoder>
    taggedCase(std::initializer_list<std::string_view> cases) const;

    [[noreturn]] void fail(DecodingError::Kind kind, std::string message) const;
    [[noreturn]] void dataCorrupted(std::string message) const
    {
        fail(DecodingError::Kind::dataCorrupted, std::move(message));
    }

private:
    JsonDecoder(const Json& json, const JsonDecoder* parent, std::string_view key,
                std::size_t index);
    [[noreturn]] void failAt(std::string path, DecodingError::Kind kind, std::string message) const;

    static constexpr std::size_t noIndex = static_cast<std::size_t>(-1);

    const Json* m_json;
    const JsonDecoder* m_parent = nullptr;
    std::string_view m_key;        // the key under the parent, kept by the document
    std::size_t m_index = noIndex; // or the index in the parent array
    std::string m_rootPath;        // the path given to a top decoder
};

template <class T> Json toJson(const T& value)
{
    return JsonCodec<T>::encode(value);
}

// The one-key object form of a case with associated values: {"name": values}.
Json taggedCase(std::string_view name, Json values = Json::object());

// Sets `key` only when `value` holds something: records omit absent optionals.
template <class T>
void setOptional(Json& object, std::string_view key, const std::optional<T>& value)
{
    if (value) {
        object[std::string(key)] = toJson(*value);
    }
}

template <class T> std::expected<T, DecodingError> fromJson(const Json& json)
{
    try {
        return JsonDecoder(json).decode<T>();
    } catch (const JsonDecodingException& e) {
        return std::unexpected(e.error());
    }
}

// Compact JSON text with sorted keys.
std::string jsonText(const Json& json);
// Parses JSON text; a syntax error is a dataCorrupted error.
std::expected<Json, DecodingError> parseJsonText(std::string_view text);

template <class T> std::string encodeJsonText(const T& value)
{
    return jsonText(toJson(value));
}

template <class T> std::expected<T, DecodingError> decodeJsonText(std::string_view text)
{
    auto json = parseJsonText(text);
    if (!json) {
        return std::unexpected(json.error());
    }
    return fromJson<T>(*json);
}

// --- Codecs of the basic types ----------------------------------------------

template <> struct JsonCodec<bool> {
    static Json encode(bool value) { return value; }
    static bool decode(const JsonDecoder& decoder);
};

namespace detail {
std::int64_t decodeSignedInteger(const JsonDecoder& decoder, std::int64_t min, std::int64_t max);
std::uint64_t decodeUnsignedInteger(const JsonDecoder& decoder, std::uint64_t max);
} // namespace detail

// Integers: a JSON number with no fraction that fits the type; anything else
// fails (a number out of range is dataCorrupted, never wrapped).
template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json encode(T value) { return value; }
    static T decode(const JsonDecoder& decoder)
    {
        if constexpr (std::is_signed_v<T>) {
            return static_cast<T>(detail::decodeSignedInteger(
                decoder, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        } else {
            return static_cast<T>(
                detail::decodeUnsignedInteger(decoder, std::numeric_limits<T>::max()));
        }
    }
};

// Floating-point numbers: finite only (non-finite values are written as null).
template <> struct JsonCodec<double> {
    static Json encode(double value) { return value; }
    static double decode(const JsonDecoder& decoder);
};

// Text, through the lossless rule.
template <> struct JsonCodec<std::string> {
    static Json encode(const std::string& value);
    static std::string decode(const JsonDecoder& decoder);
};

// Dates as seconds since 1970.
template <> struct JsonCodec<Date> {
    static Json encode(Date value) { return value.secondsSince1970; }
    static Date decode(const JsonDecoder& decoder);
};

// Enumerations with text forms: the exact text; any other text is dataCorrupted.
template <RawValueEnum E> struct JsonCodec<E> {
    static Json encode(E value) { return std::string(rawValue(value)); }
    static E decode(const JsonDecoder& decoder)
    {
        const auto text = decoder.decode<std::string>();
        if (auto value = enumFromRawValue<E>(text)) {
            return *value;
        }
        decoder.dataCorrupted("Cannot initialize from invalid String value " + text);
    }
};

template <class T> struct JsonCodec<std::optional<T>> {
    static Json encode(const std::optional<T>& value) { return value ? toJson(*value) : Json(); }
    static std::optional<T> decode(const JsonDecoder& decoder)
    {
        if (decoder.isNull()) {
            return std::nullopt;
        }
        return decoder.decode<T>();
    }
};

template <class T> struct JsonCodec<std::vector<T>> {
    static Json encode(const std::vector<T>& values)
    {
        Json array = Json::array();
        for (const auto& value : values) {
            array.push_back(toJson(value));
        }
        return array;
    }
    static std::vector<T> decode(const JsonDecoder& decoder)
    {
        std::vector<T> values;
        values.reserve(decoder.array().size());
        for (std::size_t i = 0; i < decoder.size(); ++i) {
            values.push_back(decoder.at(i).decode<T>());
        }
        return values;
    }
};

template <class T> struct JsonCodec<std::set<T>> {
    static Json encode(const std::set<T>& values)
    {
        Json array = Json::array();
        for (const auto& value : values) {
            array.push_back(toJson(value));
        }
        return array;
    }
    static std::set<T> decode(const JsonDecoder& decoder)
    {
        std::set<T> values;
        for (std::size_t i = 0; i < decoder.array().size(); ++i) {
            values.insert(decoder.at(i).decode<T>());
        }
        return values;
    }
};

namespace detail {
std::string encodeKey(const std::string& key);
std::string decodeKey(const JsonDecoder& decoder, const std::string& key);
} // namespace detail

// Dictionaries keyed by text: a JSON object whose keys follow the lossless rule.
template <class T> struct JsonCodec<std::map<std::string, T>> {
    static Json encode(const std::map<std::string, T>& values)
    {
        Json object = Json::object();
        for (const auto& [key, value] : values) {
            object[detail::encodeKey(key)] = toJson(value);
        }
        return object;
    }
    static std::map<std::string, T> decode(const JsonDecoder& decoder)
    {
        std::map<std::string, T> values;
        for (const auto& [key, value] : decoder.object()) {
            values.emplace(detail::decodeKey(decoder, key), decoder[key].template decode<T>());
        }
        return values;
    }
};

template <> struct JsonCodec<Json> {
    static Json encode(const Json& value) { return value; }
    static Json decode(const JsonDecoder& decoder) { return decoder.json(); }
};

} // namespace korvane
