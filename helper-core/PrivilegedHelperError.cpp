/*
 * Turns helper errors into JSON and back, and checks each number on the way in. Decoding runs from
 * the JSON number through a signed 64-bit reading and the range check of the codes before anything
 * is cast to the enum. A wrong domain or code refuses the whole object, while a bad description or
 * POSIX code only leaves that field at its default. The hash covers the same three fields that
 * equality compares.
 */
#include "helper-core/PrivilegedHelperError.h"

#include "support/Hashing.h"

namespace korvane {

namespace {

// A JSON whole number as a signed 64-bit value; none for anything else,
// including unsigned numbers beyond the signed range (never wrapped).
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value)
{
    // Unsigned comes first because the library also calls an unsigned number an integer:
    // 9223372036854775808 would pass the second test and turn negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(number))
                   : std::nullopt;
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

} // namespace

std::optional<PrivilegedHelperErrorCode> privilegedHelperErrorCode(std::int64_t rawValue)
{
    // The codes run from 1 without a gap, so the array's size is also the highest code: 15 passes,
    // 0 and 16 do not. A code added to the enum must join the array too, or it is refused here.
    if (rawValue < 1 ||
        rawValue > static_cast<std::int64_t>(allPrivilegedHelperErrorCodes.size())) {
        return std::nullopt;
    }
    return static_cast<PrivilegedHelperErrorCode>(rawValue);
}

std::string_view caseName(PrivilegedHelperErrorCode code)
{
    static constexpr std::array<std::string_view, 15> names{
        "invalidRequest",      "callerNotPermitted",   "applicationNotFound",
        "symbolicLink",        "notApplicationBundle", "bundleIdentifierMismatch",
        "systemApplication",   "protectedApplication", "trashUnavailable",
        "differentVolume",     "identityChanged",      "moveFailed",
        "helperMisconfigured", "rootUnavailable",      "measureFailed"};
    // The names stand in code order, so code 11 reads index 10, "identityChanged". A code of 0
    // wraps to the largest index, so the one comparison below catches both ends.
    const auto index = static_cast<std::size_t>(code) - 1;
    return index < names.size() ? names[index] : std::string_view("unknown");
}

nlohmann::json PrivilegedHelperError::wireForm() const
{
    nlohmann::json userInfo = nlohmann::json::object();
    userInfo[std::string(descriptionKey)] = message;
    if (posixCode) {
        userInfo[std::string(posixCodeKey)] = *posixCode;
    }
    return nlohmann::json{{"domain", errorDomain},
                          {"code", static_cast<int>(code)},
                          {"userInfo", std::move(userInfo)}};
}

std::optional<PrivilegedHelperError>
PrivilegedHelperError::fromWireForm(const nlohmann::json& object)
{
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto domain = object.find("domain");
    const auto code = object.find("code");
    if (domain == object.end() || !domain->is_string() ||
        domain->get_ref<const std::string&>() != errorDomain || code == object.end()) {
        return std::nullopt;
    }
    const auto rawCode = wholeNumber(*code);
    const auto errorCode = rawCode ? privilegedHelperErrorCode(*rawCode) : std::nullopt;
    if (!errorCode) {
        return std::nullopt;
    }
    PrivilegedHelperError error{*errorCode, {}, std::nullopt};
    const auto userInfo = object.find("userInfo");
    if (userInfo != object.end() && userInfo->is_object()) {
        const auto message = userInfo->find(descriptionKey);
        if (message != userInfo->end() && message->is_string()) {
            error.message = message->get<std::string>();
        }
        const auto posix = userInfo->find(posixCodeKey);
        const auto value = posix != userInfo->end() ? wholeNumber(*posix) : std::nullopt;
        // The range is checked before the narrowing cast: 2147483648 is dropped, and the error is
        // still returned without a POSIX code.
        if (value && *value >= INT32_MIN && *value <= INT32_MAX) {
            error.posixCode = static_cast<std::int32_t>(*value);
        }
    }
    return error;
}

} // namespace korvane

std::size_t std::hash<korvane::PrivilegedHelperError>::operator()(
    const korvane::PrivilegedHelperError& error) const noexcept
{
    return korvane::hashFields(error.code, error.message, error.posixCode);
}
