#include "system/SimulatorIdentifier.h"

#include <array>
#include <cstddef>

namespace korvane {

bool isSimulatorIdentifier(std::string_view identifier)
{
    constexpr std::array<std::size_t, 5> groups{8, 4, 4, 4, 12};
    constexpr std::size_t length = 8 + 4 + 4 + 4 + 12 + 4;
    if (identifier.size() != length) {
        return false;
    }
    std::size_t at = 0;
    for (std::size_t group = 0; group < groups.size(); ++group) {
        if (group > 0 && identifier[at++] != '-') {
            return false;
        }
        for (std::size_t i = 0; i < groups[group]; ++i, ++at) {
            const char c = identifier[at];
            const bool hex =
                (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex) {
                return false;
            }
        }
    }
    return true;
}

} // namespace korvane
