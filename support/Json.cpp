/*
 * Walks a parsed JSON document through small decoders that point into it, and turns basic values
 * to and from JSON. Each child decoder links to its parent, so the path of a bad value is put
 * together only when a failure is reported. Failures raised by the decoders and codecs here meet
 * in failAt, which throws the one exception type that fromJson catches. Text and map keys pass
 * through the lossless conversion in both directions.
 */
#include "support/Json.h"

#include "support/CheckedNumber.h"
#include "support/LosslessText.h"

#include <cmath>

namespace korvane {

namespace {

std::string typeName(const Json& json)
{
    return json.type_name();
}

} // namespace

std::string DecodingError::description() const
{
    if (codingPath.empty()) {
        return message;
    }
    return message + " (at " + codingPath + ")";
}

// The base class is initialised before the member, so the description is built before the error is
// moved from.
JsonDecodingException::JsonDecodingException(DecodingError error)
    : std::runtime_error(error.description())
    , m_error(std::move(error))
{
}

JsonDecoder::JsonDecoder(const Json& json, std::string codingPath)
    : m_json(&json)
    , m_rootPath(std::move(codingPath))
{
}

JsonDecoder::JsonDecoder(const Json& json, const JsonDecoder* parent, std::string_view key,
                         std::size_t index)
    : m_json(&json)
    , m_parent(parent)
    , m_key(key)
    , m_index(index)
{
}

// Climbs the parent links to the root, then adds one step per level on the way back: "rules", then
// "rules[3]", then "rules[3].cleanup". This reads every ancestor, which is why a parent has to
// outlive its children.
std::string JsonDecoder::codingPath() const
{
    if (m_parent == nullptr) {
        return m_rootPath;
    }
    std::string path = m_parent->codingPath();
    if (m_index != noIndex) {
        return path + "[" + std::to_string(m_index) + "]";
    }
    if (!path.empty()) {
        path += '.';
    }
    path.append(m_key);
    return path;
}

bool JsonDecoder::contains(std::string_view key) const
{
    return m_json->is_object() && m_json->find(key) != m_json->end();
}

bool JsonDecoder::hasValue(std::string_view key) const
{
    // A value that is not an object gives false, not an error, so optional() and valueOr() then
    // return none or the fallback instead of a typeMismatch.
    if (!m_json->is_object()) {
        return false;
    }
    const auto it = m_json->find(key);
    return it != m_json->end() && !it->is_null();
}

JsonDecoder JsonDecoder::operator[](std::string_view key) const
{
    const auto& members = object();
    const auto it = members.find(key);
    if (it == members.end()) {
        // No child decoder exists for a missing key, so its path is spelt out here, with a dot
        // only when something precedes it.
        std::string path = codingPath();
        path += path.empty() ? "" : ".";
        path.append(key);
        failAt(std::move(path), DecodingError::Kind::keyNotFound,
               "No value associated with key \"" + std::string(key) + "\".");
    }
    // Passes the document's own key, not the argument: the child keeps just a view, and the
    // caller's text may be gone before the path is needed.
    return JsonDecoder(it->second, this, it->first, noIndex);
}

JsonDecoder JsonDecoder::at(std::size_t index) const
{
    const auto& elements = array();
    if (index >= elements.size()) {
        failAt(codingPath() + "[" + std::to_string(index) + "]", DecodingError::Kind::valueNotFound,
               "Unkeyed container is at end.");
    }
    return JsonDecoder(elements[index], this, {}, index);
}

std::size_t JsonDecoder::size() const
{
    // Scalars and null have size 0, so a loop over size() alone would take them for empty; array()
    // or object() is what rejects them.
    if (m_json->is_array() || m_json->is_object()) {
        return m_json->size();
    }
    return 0;
}

const Json::object_t& JsonDecoder::object() const
{
    // The type is tested before get_ref, which would otherwise throw the library's own exception,
    // and fromJson does not catch that one.
    if (!m_json->is_object()) {
        fail(DecodingError::Kind::typeMismatch,
             "Expected an object but found " + typeName(*m_json) + ".");
    }
    return m_json->get_ref<const Json::object_t&>();
}

const Json::array_t& JsonDecoder::array() const
{
    if (!m_json->is_array()) {
        fail(DecodingError::Kind::typeMismatch,
             "Expected an array but found " + typeName(*m_json) + ".");
    }
    return m_json->get_ref<const Json::array_t&>();
}

// Scans the object's members against `cases`, so keys outside the list are ignored. A name listed
// twice in `cases` would be counted twice and fail, so the names must differ. The returned decoder
// has this one as its parent and must not outlive it.
std::pair<std::string, JsonDecoder>
JsonDecoder::taggedCase(std::initializer_list<std::string_view> cases) const
{
    const auto& members = object();
    const std::string* found = nullptr;
    std::size_t count = 0;
    for (const auto& [key, value] : members) {
        for (std::string_view name : cases) {
            if (key == name) {
                found = &key;
                ++count;
            }
        }
    }
    // A count of one also guarantees that `found` is set before it is dereferenced below.
    if (count != 1) {
        fail(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    }
    return {*found, (*this)[*found]};
}

void JsonDecoder::fail(DecodingError::Kind kind, std::string message) const
{
    failAt(codingPath(), kind, std::move(message));
}

void JsonDecoder::failAt(std::string path, DecodingError::Kind kind, std::string message) const
{
    throw JsonDecodingException(DecodingError{kind, std::move(path), std::move(message)});
}

Json taggedCase(std::string_view name, Json values)
{
    Json object = Json::object();
    object[std::string(name)] = std::move(values);
    return object;
}

std::string jsonText(const Json& json)
{
    // Text is made valid UTF-8 by the lossless rule before it gets here; the
    // replacement handler only guards against a codec that forgot it.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<Json, DecodingError> parseJsonText(std::string_view text)
{
    // With exceptions turned off, a syntax error comes back as a discarded value, which is tested
    // next and becomes an ordinary error result.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return std::unexpected(DecodingError{
            DecodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON."});
    }
    return json;
}

bool JsonCodec<bool>::decode(const JsonDecoder& decoder)
{
    if (!decoder.json().is_boolean()) {
        decoder.fail(DecodingError::Kind::typeMismatch,
                     "Expected to decode Bool but found " + typeName(decoder.json()) + ".");
    }
    return decoder.json().get<bool>();
}

namespace detail {

// Brings the three stored number forms to one optional 64-bit value, then applies the range of the
// target type. For an 8-bit target the range is -128 to 127, so 300 is read without trouble and
// then refused as dataCorrupted.
std::int64_t decodeSignedInteger(const JsonDecoder& decoder, std::int64_t min, std::int64_t max)
{
    const Json& json = decoder.json();
    std::optional<std::int64_t> value;
    // The library also calls unsigned numbers integers, so they are excluded here and converted
    // with a check in the next branch.
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        value = json.get<std::int64_t>();
    } else if (json.is_number_unsigned()) {
        value = checkedCast<std::int64_t>(json.get<std::uint64_t>());
    } else if (json.is_number_float()) {
        value = exactInteger<std::int64_t>(json.get<double>());
    } else {
        decoder.fail(DecodingError::Kind::typeMismatch,
                     "Expected to decode an integer but found " + typeName(json) + ".");
    }
    // An empty result from a conversion and a value outside the range end in the same error;
    // `value` is tested before it is dereferenced.
    if (!value || *value < min || *value > max) {
        decoder.dataCorrupted("Parsed JSON number <" + json.dump() + "> does not fit.");
    }
    return *value;
}

std::uint64_t decodeUnsignedInteger(const JsonDecoder& decoder, std::uint64_t max)
{
    const Json& json = decoder.json();
    std::optional<std::uint64_t> value;
    // Unsigned has to be tested first: is_number_integer is true for it as well, and reading it as
    // signed would garble values above the signed maximum.
    if (json.is_number_unsigned()) {
        value = json.get<std::uint64_t>();
    } else if (json.is_number_integer()) {
        value = checkedCast<std::uint64_t>(json.get<std::int64_t>());
    } else if (json.is_number_float()) {
        value = exactInteger<std::uint64_t>(json.get<double>());
    } else {
        decoder.fail(DecodingError::Kind::typeMismatch,
                     "Expected to decode an integer but found " + typeName(json) + ".");
    }
    if (!value || *value > max) {
        decoder.dataCorrupted("Parsed JSON number <" + json.dump() + "> does not fit.");
    }
    return *value;
}

std::string encodeKey(const std::string& key)
{
    return losslessTextFromBytes(key);
}

std::string decodeKey(const JsonDecoder& decoder, const std::string& key)
{
    // Reverses encodeKey. The map codec looks the value up by the key as written in the document
    // and stores it under the bytes returned here.
    auto bytes = bytesFromLosslessText(key);
    if (!bytes) {
        decoder.dataCorrupted("Malformed escaped key \"" + displayText(key) + "\".");
    }
    return *bytes;
}

} // namespace detail

double JsonCodec<double>::decode(const JsonDecoder& decoder)
{
    const Json& json = decoder.json();
    // Integers count as numbers, so 3 decodes as 3.0. A null, which is how a non-finite number is
    // written out, fails here as a typeMismatch.
    if (!json.is_number()) {
        decoder.fail(DecodingError::Kind::typeMismatch,
                     "Expected to decode Double but found " + typeName(json) + ".");
    }
    const double value = json.get<double>();
    // Catches an infinity or NaN held in a Json value that was built in memory and never went
    // through text.
    if (!std::isfinite(value)) {
        decoder.dataCorrupted("Parsed JSON number is not finite.");
    }
    return value;
}

Json JsonCodec<std::string>::encode(const std::string& value)
{
    return losslessTextFromBytes(value);
}

std::string JsonCodec<std::string>::decode(const JsonDecoder& decoder)
{
    const Json& json = decoder.json();
    if (!json.is_string()) {
        decoder.fail(DecodingError::Kind::typeMismatch,
                     "Expected to decode String but found " + typeName(json) + ".");
    }
    auto bytes = bytesFromLosslessText(json.get_ref<const std::string&>());
    if (!bytes) {
        decoder.dataCorrupted("Malformed escaped text.");
    }
    return *bytes;
}

Date JsonCodec<Date>::decode(const JsonDecoder& decoder)
{
    // Going through the double codec gives dates the same type and finiteness checks.
    return Date{decoder.decode<double>()};
}

} // namespace korvane
