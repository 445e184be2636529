#include "recipes/RulesetVersion.h"

#include <algorithm>

namespace korvane {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The run of digits or of non-digits that starts at `position`.
std::string_view runAt(std::string_view text, std::size_t position)
{
    const bool digits = isDigit(text[position]);
    std::size_t end = position;
    while (end < text.size() && isDigit(text[end]) == digits) {
        ++end;
    }
    return text.substr(position, end - position);
}

std::weak_ordering compareNumbers(std::string_view a, std::string_view b)
{
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) {
        return a.size() <=> b.size();
    }
    // Same length, digits only: byte order is numeric order.
    return a.compare(b) <=> 0;
}

} // namespace

std::weak_ordering compareRulesetVersions(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto runA = runAt(a, i);
        const auto runB = runAt(b, j);
        const bool digitsA = isDigit(runA.front());
        const bool digitsB = isDigit(runB.front());
        std::weak_ordering order = std::weak_ordering::equivalent;
        if (digitsA && digitsB) {
            order = compareNumbers(runA, runB);
        } else {
            order = runA.compare(runB) <=> 0;
        }
        if (order != 0) {
            return order;
        }
        i += runA.size();
        j += runB.size();
    }
    return (a.size() - i == 0 ? 0 : 1) <=> (b.size() - j == 0 ? 0 : 1);
}

} // namespace korvane
