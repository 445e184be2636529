#pragma once

// How a summary line changes on screen: like an odometer, the characters
// that changed roll (the old ones leave upward, the new ones arrive from
// below, always in that direction, whichever way the number went), while the
// rest of the line stays still. A reduced-motion desktop jumps to the new
// text. Plain functions, so that the decisions are tested without a screen.

#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// One stretch of the line during a roll. A still stretch has the same text
// on both sides; a rolling one leaves with `from` and arrives with `to`
// (either may be empty: a digit that appears or goes).
struct RollingColumn {
    std::string from;
    std::string to;

    bool rolls() const { return from != to; }
    bool operator==(const RollingColumn&) const = default;
};

// The columns of a change from `from` to `to`, left to right, neighbouring
// still stretches joined. Numbers (digits with the separators between them,
// "1,234", "12.5") are lined up by their last digit and roll digit by digit;
// other words keep their common beginning and end still and roll what lies
// between. When the two texts are not built alike (a number where there was
// none), the whole line rolls as one. Texts are UTF-8 and are only ever cut
// between code points.
std::vector<RollingColumn> rollingColumns(std::string_view from, std::string_view to);

// How long a roll takes: 0.18 s, none when motion is reduced.
inline constexpr int rollingDigitsMilliseconds = 180;
int rollingDigitsDuration(bool reduceMotion);

// The standard ease-in-out curve (cubic Bézier 0.42, 0, 0.58, 1) at
// `progress` (clamped to 0…1).
double easeInOut(double progress);

// Where the leaving and arriving texts of a rolling column are at `progress`
// of the roll, in line heights down from their resting place (negative: up),
// with their opacities, and how far a column's width has gone from its old
// width to its new one.
struct RollingFrame {
    double leavingOffset = 0;
    double leavingOpacity = 1;
    double arrivingOffset = 1;
    double arrivingOpacity = 0;
    double share = 0;
    bool operator==(const RollingFrame&) const = default;
};
RollingFrame rollingFrame(double progress);

} // namespace korvane::app
