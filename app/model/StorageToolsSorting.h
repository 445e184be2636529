#pragma once

// The orders of the Explore tables: a table keeps a list of comparators, the
// first that does not find two rows the same decides. Names compare as a file
// manager lists them (letter case ignored, numbers by value); rows the column
// finds the same fall back to their names, then to their full paths, so two
// different rows never compare the same. Rows without a date come last in
// both orders.

#include "records/InstalledApplication.h"
#include "tools/LargestFilesResult.h"

#include <compare>
#include <vector>

namespace korvane::app {

enum class SortOrder { forward, reverse };

struct ApplicationComparator {
    enum class Field { name, size, lastUsed };
    Field field = Field::size;
    SortOrder order = SortOrder::reverse;

    std::weak_ordering compare(const InstalledApplication& left,
                               const InstalledApplication& right) const;
    bool operator==(const ApplicationComparator&) const = default;
};

struct LargestFileComparator {
    enum class Field { name, location, size, modified };
    Field field = Field::size;
    SortOrder order = SortOrder::reverse;

    std::weak_ordering compare(const LargestFileItem& left, const LargestFileItem& right) const;
    bool operator==(const LargestFileComparator&) const = default;
};

// Sorts in place by the comparators, first deciding.
void sortApplications(std::vector<InstalledApplication>& applications,
                      const std::vector<ApplicationComparator>& order);
void sortLargestFiles(std::vector<LargestFileItem>& files,
                      const std::vector<LargestFileComparator>& order);

} // namespace korvane::app
