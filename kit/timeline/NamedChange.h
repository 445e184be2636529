#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// A signed change with the name it belongs to: a recipe id, a folder path or a
// title, as the list at hand says.
struct NamedChange {
    std::string name;
    std::int64_t bytes = 0;

    bool operator==(const NamedChange&) const = default;
};

} // namespace korvane
