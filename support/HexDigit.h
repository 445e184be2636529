#pragma once

// The value of one hexadecimal digit of either case, as escapes (%XX, \xHH)
// and identifiers write them: 0 to 15, or -1 for any other character.

namespace korvane {

constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

static_assert(hexDigitValue('7') == 7 && hexDigitValue('b') == 11 && hexDigitValue('F') == 15);
static_assert(hexDigitValue('g') == -1 && hexDigitValue('/') == -1 && hexDigitValue(':') == -1);

} // namespace korvane
