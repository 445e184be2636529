#pragma once

// A known group of on-device AI model files: the folders whose names match
// `pattern` are shown under `displayName`, in `family`, with `detail`. The
// first group in the recipe set's order whose pattern matches wins. All four
// JSON keys are required.

#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

class RuleTextTable;

struct AIAssetGroupInfo {
    enum class Family { appleIntelligence, siri, translation, other };

    std::string pattern;     // folder name pattern ("*" and "?")
    std::string displayName; // user-facing
    Family family = Family::other;
    std::string detail; // user-facing

    // A copy whose displayName and detail are looked up in `table`.
    AIAssetGroupInfo localized(const RuleTextTable& table) const;

    bool operator==(const AIAssetGroupInfo&) const = default;
};

template <> struct EnumRawValues<AIAssetGroupInfo::Family> {
    static constexpr std::array<std::string_view, 4> values{"appleIntelligence", "siri",
                                                            "translation", "other"};
};

// "Apple Intelligence", "Siri & speech", "Translation", "Other", localised.
std::string title(AIAssetGroupInfo::Family family);

template <> struct JsonCodec<AIAssetGroupInfo> {
    static Json encode(const AIAssetGroupInfo& value);
    static AIAssetGroupInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::AIAssetGroupInfo> {
    std::size_t operator()(const korvane::AIAssetGroupInfo& value) const noexcept;
};
