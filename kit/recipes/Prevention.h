#pragma once

// How to keep a recipe's data from coming back.

#include "support/Json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// A setting of the operating system, with the address that opens it.
struct SettingsLink {
    std::string title; // shown to the user; localised by the recipe store
    std::optional<std::string> url;

    bool operator==(const SettingsLink&) const = default;
};

struct Prevention {
    std::optional<std::string> appSetting; // localised by the recipe store
    std::optional<SettingsLink> macOSSetting;
    std::optional<double> suggestedBudgetGB; // decimal gigabytes
    std::vector<std::string> retention;      // localised by the recipe store
    bool monitorable = true;
    bool returnsAfterUpdate = false;

    // suggestedBudgetGB × 1,000,000,000, truncated toward zero; absent when it is.
    std::optional<std::int64_t> suggestedBudgetBytes() const;

    bool operator==(const Prevention&) const = default;
};

template <> struct JsonCodec<SettingsLink> {
    static Json encode(const SettingsLink& value);
    static SettingsLink decode(const JsonDecoder& decoder);
};

template <> struct JsonCodec<Prevention> {
    static Json encode(const Prevention& value);
    static Prevention decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::SettingsLink> {
    std::size_t operator()(const korvane::SettingsLink& value) const noexcept;
};

template <> struct std::hash<korvane::Prevention> {
    std::size_t operator()(const korvane::Prevention& value) const noexcept;
};
