#include "components/ComponentRules.h"

#include "components/Theme.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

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
    return symbolGlyph(changeArrowSymbol(bytes));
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

double criticallyDampedSpring(double seconds, double response)
{
    if (!(seconds > 0))
        return 0;
    const double omega = 2 * M_PI / response;
    return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
}

double smoothDisclosureShare(double progress)
{
    if (!(progress > 0))
        return 0;
    if (progress >= 1)
        return 1;
    constexpr double response = 0.3;
    constexpr double run = smoothDisclosureMilliseconds / 1000.0;
    return criticallyDampedSpring(progress * run, response) / criticallyDampedSpring(run, response);
}

FinishCheckFrame finishCheckFrame(double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    const double eased = 1 - std::pow(1 - p, 3);
    return {eased, 0.6 + 0.4 * eased};
}

double rowButtonTintOpacity(bool pressed, bool hovering)
{
    if (pressed)
        return 0.08;
    return hovering ? 0.035 : 0;
}

CardStroke cardBorderStroke(bool increasedContrast)
{
    return increasedContrast ? CardStroke{1, 1} : CardStroke{0.5, 0.55};
}

std::span<const SymbolGlyph> symbolGlyphs()
{
    // Only the symbols the screens name; each stands in with one character
    // that the font the project installs (DejaVu Sans, fonts-dejavu-core)
    // carries in its regular and bold faces: no emoji, which many desktops
    // cannot draw, and nothing a test of the font does not find. Labels draw
    // them at the regular weight or heavier: the light face a desktop may add
    // (DejaVu Sans ExtraLight) has none of them and would show an empty box.
    static constexpr SymbolGlyph glyphs[] = {
        {"gearshape", "\u2699"},
        {"gearshape.2", "\u2699"},
        {"app.badge.checkmark", "\u2713"},
        {"book.pages", "\u2261"},
        {"eye", "\u2299"},
        {"bell", "\u2691"},
        {"bell.slash", "\u2690"},
        {"folder", "\u25AD"},
        {"externaldrive", "\u26C1"},
        {"hand.raised", "\u261D"},
        {"plus", "+"},
        {"ellipsis.circle", "\u22EF"},
        {"chevron.right", "\u203A"},
        {"checkmark", "\u2713"},
        {"checkmark.circle.fill", "\u2714"},
        {"arrow.down.circle", "\u21E9"},
        {"arrow.right", "\u2192"},
        {"arrow.right.circle", "\u2192"},
        {"arrow.up", "\u2191"},
        {"arrow.down", "\u2193"},
        {"minus", "\u2212"},
        {"power", "\u26A1"},
        {"chart.bar", "\u25A5"},
        {"sparkles", "\u2726"},
        {"star.bubble", "\u2605"},
        {"arrow.down.app", "\u21E9"},
        {"hammer", "\u2692"},
        {"shippingbox", "\u25A3"},
        {"archivebox", "\u25A4"},
        {"tray.full", "\u2630"},
        {"app.dashed", "\u2B1A"},
        {"doc.text", "\u2750"},
        {"globe", "\u2295"},
        {"film", "\u25B6"},
        {"clock.arrow.circlepath", "\u21BB"},
        {"envelope", "\u2709"},
        {"icloud", "\u2601"},
        {"iphone", "\u25AF"},
        {"music.note", "\u266A"},
        {"questionmark", "?"},
        {"questionmark.folder", "?"},
        {"house", "\u2302"},
        {"arrow.up.arrow.down", "\u21C5"},
        {"checklist", "\u2630"},
        {"square.grid.2x2", "\u25A6"},
        {"plus.square.on.square", "\u25EB"},
        {"chart.xyaxis.line", "\u2197"},
        {"play.rectangle", "\u25B6"},
        {"stop.circle", "\u25A0"},
        {"arrow.clockwise", "\u21BB"},
        {"chevron.down", "\u25BE"},
        {"checkmark.circle", "\u2713"},
        {"circle.dashed", "\u25CC"},
        {"pause.circle", "\u2016"},
        {"exclamationmark", "!"},
        {"exclamationmark.triangle", "\u26A0"},
        {"exclamationmark.triangle.fill", "\u26A0"},
        {"info.circle", "\u2139"},
        {"lock.shield", "\u2298"},
        {"smallcircle.filled.circle", "\u25C9"},
        {"xmark", "\u2715"},
        {"arrowtriangle.right.fill", "\u25B8"},
        {"arrowtriangle.down.fill", "\u25BE"},
        {"circle.fill", "\u00B7"},
        {"chevron.left", "\u2039"},
        {"list.bullet", "\u2630"},
        {"square.dashed", "\u2B1A"},
        {"lock", "\u2612"},
        {"eye", "\u25CE"},
        {"eye.slash", "\u2298"},
        {"clock", "\u25F7"},
        {"square.stack", "\u25F0"},
        {"arrow.down.right.circle", "\u2198"},
        {"internaldrive", "\u26C1"},
        {"doc.on.doc", "\u2750"},
        {"trash", "\u2327"},
        {"list.bullet.clipboard", "\u2630"},
        // The history's records and events.
        {"trash", "\u2672"},
        {"trash.slash", "\u2298"},
        {"trash.slash.fill", "\u2298"},
        {"arrow.uturn.backward", "\u21A9"},
        {"arrow.uturn.backward.circle", "\u21A9"},
        {"xmark.circle", "\u2297"},
        {"slash.circle", "\u2298"},
        {"minus.circle", "\u2296"},
        {"exclamationmark.circle", "!"},
        {"doc", "\u2750"},
        {"app", "\u2B1A"},
        {"doc.text.magnifyingglass", "\u2750"},
        {"gamecontroller", "\u25CE"},
        {"flag", "\u2691"},
        {"arrow.up.right", "\u2197"},
        {"arrow.down.right", "\u2198"},
        {"apple.logo", "\u25C9"},
        {"arrow.uturn.up", "\u21BA"},
        {"gauge.with.dots.needle.67percent", "\u25D4"},
        {"scope", "\u25CE"},
        {"questionmark.circle", "?"},
        {"xmark.app", "\u2715"},
        {"doc.badge.minus", "\u2750"},
        {"wrench.and.screwdriver", "\u2692"},
        {"printer", "\u25A4"},
        {"arrow.down.doc", "\u21E3"},
        {"qrcode", "\u25A6"},
        {"pencil", "\u270E"},
        {"text.bubble", "\u275D"},
        {"slider.horizontal.3", "\u2630"},
        {"bell.badge", "\u2691"},
        {"person.badge.key", "\u26B7"},
        // The trust and privacy page, the legal pages and the agreement.
        {"lock.laptopcomputer", "\u2612"},
        {"checkmark.shield", "\u2713"},
        {"externaldrive.badge.timemachine", "\u21BB"},
        {"magnifyingglass", "\u25CE"},
        {"exclamationmark.bubble", "!"},
        {"lock.open", "\u2610"},
        {"building.columns", "\u2302"},
        {"safari", "\u2295"},
        {"circle", "\u25CB"},
        {"folder.badge.questionmark", "?"},
        {"network.slash", "\u2298"},
    };
    return glyphs;
}

namespace {

struct MissingSymbols {
    std::mutex lock;
    std::set<std::string, std::less<>> names;
};

MissingSymbols& missingSymbols()
{
    static MissingSymbols* shared = new MissingSymbols; // outlives every caller
    return *shared;
}

} // namespace

std::string symbolGlyph(std::string_view name)
{
    for (const auto& [symbol, glyph] : symbolGlyphs())
        if (symbol == name)
            return std::string(glyph);
    MissingSymbols& missing = missingSymbols();
    const std::lock_guard guard(missing.lock);
    if (!missing.names.contains(name))
        missing.names.emplace(name);
    return std::string(fallbackSymbolGlyph);
}

std::vector<std::string> symbolNamesWithoutGlyph()
{
    MissingSymbols& missing = missingSymbols();
    const std::lock_guard guard(missing.lock);
    return {missing.names.begin(), missing.names.end()};
}

} // namespace korvane::app
