#pragma once

// Why an operation, or one of its items, did not end as asked: stored inside
// operation records and shown to the user. The kind gives the short title; the
// description and suggestion are full sentences; domain and code are shown in
// small type for support.

#include "records/OperationFailureKind.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct OperationFailure {
    // The domain of the failures the operations make themselves.
    static constexpr std::string_view operationDomain = "app.korvane.Korvane.Operation";

    OperationFailureKind kind = OperationFailureKind::other;
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;
    std::optional<std::string> recoverySuggestion;

    // A failure an operation makes itself, in operationDomain.
    static OperationFailure own(std::int64_t code, OperationFailureKind kind,
                                std::string description,
                                std::optional<std::string> recoverySuggestion = std::nullopt);

    // "<domain> · code <code>".
    std::string technicalDetail() const;

    bool operator==(const OperationFailure&) const = default;
};

// {"kind", "domain", "code", "localizedDescription", "recoverySuggestion"?}.
template <> struct JsonCodec<OperationFailure> {
    static Json encode(const OperationFailure& value);
    static OperationFailure decode(const JsonDecoder& decoder);
};

} // namespace korvane
