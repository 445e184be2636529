#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace korvane {

// How the set of recipes a scan could check changed at one snapshot.
struct CoverageChange {
    // Recipes that stopped being checked (skipped for access), with the bytes
    // they last had.
    std::map<std::string, std::int64_t> notChecked;
    // Recipes checked again after not being checked, with their new bytes.
    std::map<std::string, std::int64_t> checkedAgain;

    bool operator==(const CoverageChange&) const = default;
};

} // namespace korvane
