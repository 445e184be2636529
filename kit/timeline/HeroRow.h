#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One row of the list of changes under the headline; identified by its title.
struct HeroRow {
    std::string title;
    std::int64_t bytes = 0; // signed change
    std::string shown;      // the size text shown in the row

    HeroRow() = default;
    // Without `shown`, the row shows the signed change text of `bytes`
    // (ByteFormat::signed_): "+4.2 GB", U+2212 "1.5 GB", or "0 KB".
    HeroRow(std::string title, std::int64_t bytes, std::optional<std::string> shown = std::nullopt);

    const std::string& id() const { return title; }

    bool operator==(const HeroRow&) const = default;
};

} // namespace korvane
