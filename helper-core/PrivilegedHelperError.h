#pragma once

// Every refusal and failure of the privileged helper, as both programs see it.
//
// The helper sends an error to the application in its wire form, a JSON
// object standing for a system error object:
//
//   {"domain": "KorvanePrivilegedHelper", "code": 4,
//    "userInfo": {"NSLocalizedDescription": "…", "KorvanePOSIXCode": 40}}
//
// The numbers, the domain and the keys are shared by both programs and by
// stored operation failures: never renumber a code.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class PrivilegedHelperErrorCode : int {
    invalidRequest = 1,
    callerNotPermitted = 2,
    applicationNotFound = 3,
    symbolicLink = 4,
    notApplicationBundle = 5,
    bundleIdentifierMismatch = 6,
    systemApplication = 7,
    protectedApplication = 8,
    trashUnavailable = 9,
    differentVolume = 10,
    identityChanged = 11,
    moveFailed = 12,
    helperMisconfigured = 13, // made by no operation; decodes like the others
    rootUnavailable = 14,
    measureFailed = 15,
};

// The case of a wire code 1 to 15; none for any other number.
std::optional<PrivilegedHelperErrorCode> privilegedHelperErrorCode(std::int64_t rawValue);

// Every code, in wire order.
inline constexpr std::array<PrivilegedHelperErrorCode, 15> allPrivilegedHelperErrorCodes{
    PrivilegedHelperErrorCode::invalidRequest,
    PrivilegedHelperErrorCode::callerNotPermitted,
    PrivilegedHelperErrorCode::applicationNotFound,
    PrivilegedHelperErrorCode::symbolicLink,
    PrivilegedHelperErrorCode::notApplicationBundle,
    PrivilegedHelperErrorCode::bundleIdentifierMismatch,
    PrivilegedHelperErrorCode::systemApplication,
    PrivilegedHelperErrorCode::protectedApplication,
    PrivilegedHelperErrorCode::trashUnavailable,
    PrivilegedHelperErrorCode::differentVolume,
    PrivilegedHelperErrorCode::identityChanged,
    PrivilegedHelperErrorCode::moveFailed,
    PrivilegedHelperErrorCode::helperMisconfigured,
    PrivilegedHelperErrorCode::rootUnavailable,
    PrivilegedHelperErrorCode::measureFailed,
};

// The case's name, as written above ("identityChanged"), for logs and tests.
std::string_view caseName(PrivilegedHelperErrorCode code);

struct PrivilegedHelperError {
    PrivilegedHelperErrorCode code = PrivilegedHelperErrorCode::moveFailed;
    std::string message;                   // the whole sentence shown to the user
    std::optional<std::int32_t> posixCode; // errno of the failed system call, if one failed

    static constexpr std::string_view errorDomain = "KorvanePrivilegedHelper";
    static constexpr std::string_view descriptionKey = "NSLocalizedDescription";
    static constexpr std::string_view posixCodeKey = "KorvanePOSIXCode";

    const std::string& description() const { return message; }

    // The wire form above; "KorvanePOSIXCode" only when there is a POSIX code.
    nlohmann::json wireForm() const;

    // Decodes a wire-form error object. None unless the domain is the
    // helper's and the code 1 to 15. A missing or non-text description reads
    // as empty; a "KorvanePOSIXCode" that is not a whole number in the 32-bit
    // range is dropped.
    static std::optional<PrivilegedHelperError> fromWireForm(const nlohmann::json& object);

    bool operator==(const PrivilegedHelperError&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::PrivilegedHelperError> {
    std::size_t operator()(const korvane::PrivilegedHelperError& error) const noexcept;
};
