#pragma once

// The decisions of the shared components (placement, lengths, texts), kept
// apart from the widgets so that they are testable without a screen.

#include "timeline/HeroSummary.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// --- flow layout -------------------------------------------------------------

struct FlowSize {
    double width = 0;
    double height = 0;
    bool operator==(const FlowSize&) const = default;
};
struct FlowPlacement {
    std::vector<FlowSize> origins; // top-left corner of each child (width = x, height = y)
    FlowSize size;                 // what the container asks for
    bool operator==(const FlowPlacement&) const = default;
};
// Left to right, wrapping when x + w passes the available width; a child
// alone on its row never wraps. An unlimited width keeps one row and reports
// the widest row as the width.
FlowPlacement flowPlacement(const std::vector<FlowSize>& children, double horizontalSpacing,
                            double verticalSpacing,
                            double available = std::numeric_limits<double>::infinity());

// --- path disclosure ---------------------------------------------------------

inline constexpr std::size_t pathDisclosureLimit = 50;
// How many rows show, and the "and N more" line when more than 50 are given.
std::size_t pathDisclosureRowCount(std::size_t items);
std::optional<std::string> pathDisclosureMoreText(std::size_t items);
// The path with the home folder written as "~".
std::string abbreviatingHome(const std::string& path, const std::string& home);

// --- what changed ------------------------------------------------------------

// The largest absolute change, at least 1.
std::int64_t whatChangedScale(const std::vector<HeroRow>& rows);
// "arrow.up", "arrow.down" or "minus".
std::string changeArrowSymbol(std::int64_t bytes);
// The arrow drawn for the symbol name.
std::string changeArrowGlyph(std::int64_t bytes);
// "Developer, up 3 GB": the sign of `shown` (a leading "+" or U+2212) is
// spoken as a word and dropped; a text without a sign is kept whole.
std::string whatChangedSpokenLabel(const std::string& group, const std::string& shown);

// --- change bar --------------------------------------------------------------

inline constexpr double changeBarMinimum = 4;
// The bar's length for `fraction` of `available` once drawn in; the 4-px stub
// before; 0 when the fraction is 0 or below.
double changeBarWidth(double fraction, double available, bool drawn);

// --- sparkline ---------------------------------------------------------------

struct ValueRange {
    double min = 0;
    double max = 0;
    bool operator==(const ValueRange&) const = default;
};
// The data's own range (not forced to include zero); a flat series gets a
// small band around its value so that it draws as a line in the middle.
ValueRange sparklineRange(const std::vector<double>& values);

// --- big numbers, info button ------------------------------------------------

// 40 × factor rounded to a whole pixel.
int bigNumberPixelSize(double factor);
std::string infoButtonAccessibleName(const std::optional<std::string>& title);
std::string infoButtonIdentifier(const std::optional<std::string>& title);

// --- motion ------------------------------------------------------------------

// A critically damped spring released at 0 toward 1, `seconds` after release,
// for a response (period) in seconds: 1 − (1 + ωt)·e^(−ωt) with ω = 2π / response.
double criticallyDampedSpring(double seconds, double response);
// How long a disclosure opens or closes: the 0.3-s spring is then within
// 0.1 % of its end.
inline constexpr int smoothDisclosureMilliseconds = 450;
// The opened share of a disclosure at `progress` (0 to 1) of its run: the
// spring, scaled so that it ends at exactly 1.
double smoothDisclosureShare(double progress);

// The eased-out draw-in of a finish check: it fades in while growing from
// 60 % to its full size.
struct FinishCheckFrame {
    double opacity = 0;
    double scale = 0.6;
    bool operator==(const FinishCheckFrame&) const = default;
};
FinishCheckFrame finishCheckFrame(double progress);

// --- rows, cards ---------------------------------------------------------------

// The tint behind a whole-row button: 0.08 while pressed (pressing wins over
// hovering), 0.035 while hovered, else none.
double rowButtonTintOpacity(bool pressed, bool hovering);

// The outline of cards and card tables: 1 px fully opaque with increased
// contrast, else 0.5 px at 55 %.
struct CardStroke {
    double width = 0.5;
    double opacity = 0.55;
    bool operator==(const CardStroke&) const = default;
};
CardStroke cardBorderStroke(bool increasedContrast);

// --- symbols -----------------------------------------------------------------

// One symbol name of the design and the character drawn for it.
struct SymbolGlyph {
    std::string_view name;  // "folder", "bell.slash", "chevron.right", ...
    std::string_view glyph; // UTF-8, one character
};

// The one table every component takes its symbols from.
std::span<const SymbolGlyph> symbolGlyphs();
// Drawn for a name the table does not have.
inline constexpr std::string_view fallbackSymbolGlyph = "\u2022";

// The character drawn for a symbol name of the design; the fallback bullet for
// a name without one.
std::string symbolGlyph(std::string_view symbolName);

// The names symbolGlyph was asked for and drew as the fallback bullet since the
// process started, sorted: a screen naming a symbol the table lacks shows a
// bullet where an icon belongs, so the screenshots program reports them.
// Any thread.
std::vector<std::string> symbolNamesWithoutGlyph();

} // namespace korvane::app
