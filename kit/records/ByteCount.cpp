#include "records/ByteCount.h"

namespace korvane {

std::int64_t decodeByteCount(const JsonDecoder& decoder)
{
    const auto value = decoder.decode<std::int64_t>();
    if (value < 0) {
        decoder.dataCorrupted("A byte count cannot be negative.");
    }
    return value;
}

namespace {

// The value under `key`, failing as required() does when it is missing or null.
JsonDecoder requiredValue(const JsonDecoder& decoder, std::string_view key)
{
    JsonDecoder value = decoder[key];
    if (value.isNull()) {
        value.fail(DecodingError::Kind::valueNotFound, "Expected a value but found null.");
    }
    return value;
}

std::map<std::string, std::int64_t> decodeByteCounts(const JsonDecoder& decoder)
{
    std::map<std::string, std::int64_t> values;
    for (const auto& [key, value] : decoder.object()) {
        values.emplace(detail::decodeKey(decoder, key), decodeByteCount(decoder[key]));
    }
    return values;
}

} // namespace

std::int64_t requiredByteCount(const JsonDecoder& decoder, std::string_view key)
{
    return decodeByteCount(requiredValue(decoder, key));
}

std::optional<std::int64_t> optionalByteCount(const JsonDecoder& decoder, std::string_view key)
{
    if (!decoder.hasValue(key)) {
        return std::nullopt;
    }
    return decodeByteCount(decoder[key]);
}

std::map<std::string, std::int64_t> requiredByteCounts(const JsonDecoder& decoder,
                                                       std::string_view key)
{
    return decodeByteCounts(requiredValue(decoder, key));
}

std::optional<std::map<std::string, std::int64_t>> optionalByteCounts(const JsonDecoder& decoder,
                                                                      std::string_view key)
{
    if (!decoder.hasValue(key)) {
        return std::nullopt;
    }
    return decodeByteCounts(decoder[key]);
}

} // namespace korvane
