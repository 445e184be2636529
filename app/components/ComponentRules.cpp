#include "components/ComponentRules.h"

#include "components/Theme.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvane::app {

FlowPlacement flowPlacement(const std::vector<FlowSize>& children, double hSpacing, double vSpacing,
                            double available)
{
    FlowPlacement out;
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const FlowSize& child : children) {
        if (x > 0 && x + child.width > available) {
            y += rowHeight + vSpacing;
            x = 0;
            rowHeight = 0;
        }
        out.origins.push_back({x, y});
        widest = std::max(widest, x + child.width);
        rowHeight = std::max(rowHeight, child.height);
        x += child.width + hSpacing;
    }
    out.size = {std::isfinite(available) ? available : widest,
                children.empty() ? 0 : y + rowHeight};
    return out;
}

std::size_t pathDisclosureRowCount(std::size_t items)
{
    return std::min(items, pathDisclosureLimit);
}

std::optional<std::string> pathDisclosureMoreText(std::size_t items)
{
    if (items <= pathDisclosureLimit)
        return std::nullopt;
    return localized("and %lld more", "A list of places: how many more are not listed",
                     {static_cast<std::int64_t>(items - pathDisclosureLimit)});
}

std::string abbreviatingHome(const std::string& path, const std::string& home)
{
    if (home.empty() || home == "/")
        return path;
    if (path == home)
        return "~";
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
        path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

std::int64_t whatChangedScale(const std::vector<HeroRow>& rows)
{
    std::int64_t scale = 1;
    for (const HeroRow& row : rows) {
        // |INT64_MIN| does not fit; saturate instead.
        const std::int64_t magnitude = row.bytes == INT64_MIN ? INT64_MAX : std::llabs(row.bytes);
        scale = std::max(scale, magnitude);
    }
    return scale;
}

std::string changeArrowSymbol(std::int64_t bytes)
{
    return bytes > 0 ? "arrow.up" : bytes < 0 ? "arrow.down" : "minus";
}

std::string changeArrowGlyph(std::int64_t bytes)
{
    return bytes > 0 ? "\u2191" : bytes < 0 ? "\u2193" : "\u2212";
}

std::string whatChangedSpokenLabel(const std::string& group, const std::string& shown)
{
    static const std::string minus = "\u2212";
    if (shown.starts_with(minus))
        return localized("%@, down %@", "VoiceOver: a storage group and how much it shrank",
                         {group, shown.substr(minus.size())});
    const std::string size = shown.starts_with('+') ? shown.substr(1) : shown;
    return localized("%@, up %@", "VoiceOver: a storage group and how much it grew", {group, size});
}

double changeBarWidth(double fraction, double available, bool drawn)
{
    if (!(fraction > 0))
        return 0;
    const double full = std::max(0.0, available) * std::min(fraction, 1.0);
    return std::max(changeBarMinimum, drawn ? full : 0.0);
}

ValueRange sparklineRange(const std::vector<double>& values)
{
    if (values.empty())
        return {0, 1};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    if (*lo == *hi) {
        const double pad = std::max(1.0, std::abs(*lo) * 0.01);
        return {*lo - pad, *hi + pad};
    }
    return {*lo, *hi};
}

int bigNumberPixelSize(double factor)
{
    return TextScale::wholePointSize(40, factor);
}

std::string infoButtonAccessibleName(const std::optional<std::string>& title)
{
    if (title)
        return localized("About %@", "VoiceOver name of an info button that explains a topic",
                         {*title});
    return localized("More information", "VoiceOver name of an info button");
}

std::string infoButtonIdentifier(const std::optional<std::string>& title)
{
    return "info." + title.value_or("more");
}

} // namespace korvane::app
