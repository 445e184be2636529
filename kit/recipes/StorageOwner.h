#pragma once

// Who a recipe's data belongs to.

#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct StorageOwner {
    enum class Kind { system, application, developerTool, unknown };

    std::string id;
    std::string name; // shown to the user; localised by the recipe store
    Kind kind = Kind::application;
    // Bundle identifier patterns ("*" and "?") of the owner's applications:
    // running ones keep the data in use and are asked to quit before a clean-up.
    std::vector<std::string> bundleIDs;

    // The owner of data that no recipe or application claims: id "unknown",
    // the localised name "Unknown", kind unknown. Built once, on first use
    // (thread-safe), in the language current at that moment.
    static const StorageOwner& unknown();

    bool operator==(const StorageOwner&) const = default;
};

template <> struct EnumRawValues<StorageOwner::Kind> {
    static constexpr std::array<std::string_view, 4> values{"system", "application",
                                                            "developerTool", "unknown"};
};

// `kind` defaults to application (not unknown) when missing or null.
template <> struct JsonCodec<StorageOwner> {
    static Json encode(const StorageOwner& value);
    static StorageOwner decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::StorageOwner> {
    std::size_t operator()(const korvane::StorageOwner& value) const noexcept;
};
