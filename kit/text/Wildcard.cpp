#include "text/Wildcard.h"

#include <cstddef>
#include <cstdint>

namespace korvane::Wildcard {

namespace {

// One unit of a text: a Unicode scalar value, or for a byte that does not
// start a well-formed UTF-8 sequence a value above the scalar range.
struct Unit {
    std::uint32_t value;
    std::size_t length; // bytes
};

constexpr std::uint32_t invalidByteBase = 0x110000;

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The unit at `position`, which must be inside `text`. Well-formedness is
// that of Unicode: no overlong forms, no surrogates, nothing past U+10FFFF.
Unit unitAt(std::string_view text, std::size_t position)
{
    const auto byte = [&](std::size_t offset) {
        return position + offset < text.size() ? static_cast<unsigned char>(text[position + offset])
                                               : static_cast<unsigned char>(0);
    };
    const unsigned char lead = byte(0);
    const Unit invalid{invalidByteBase + lead, 1};
    if (lead < 0x80) {
        return {lead, 1};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (!isContinuation(byte(1))) {
            return invalid;
        }
        return {(lead & 0x1Fu) << 6 | (byte(1) & 0x3Fu), 2};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (!isContinuation(byte(1), low, high) || !isContinuation(byte(2))) {
            return invalid;
        }
        return {(lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu), 3};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (!isContinuation(byte(1), low, high) || !isContinuation(byte(2)) ||
            !isContinuation(byte(3))) {
            return invalid;
        }
        return {(lead & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 |
                    (byte(3) & 0x3Fu),
                4};
    }
    return invalid;
}

constexpr std::size_t none = static_cast<std::size_t>(-1);

} // namespace

bool matches(std::string_view text, std::string_view pattern)
{
    // Greedy, backtracking to the most recent "*" only, which is enough when
    // "*" and "?" are the only wildcards. Positions are byte offsets.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t star = none; // pattern position just after the last "*"
    std::size_t mark = 0;    // text position that "*" was last tried up to
    while (t < text.size()) {
        if (p < pattern.size()) {
            const Unit wanted = unitAt(pattern, p);
            if (wanted.value == '*') {
                p += wanted.length;
                star = p;
                mark = t;
                continue;
            }
            const Unit found = unitAt(text, t);
            if (wanted.value == '?' || wanted.value == found.value) {
                p += wanted.length;
                t += found.length;
                continue;
            }
        }
        if (star == none) {
            return false;
        }
        // Let the last "*" take one more unit and try again after it.
        mark += unitAt(text, mark).length;
        t = mark;
        p = star;
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace korvane::Wildcard
