#include "components/StorageCharts.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <numbers>

namespace korvane::app {

QColor storageTrackColor(Appearance appearance)
{
    QColor color = isDark(appearance) ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(0.07f);
    return color;
}

QColor ungroupedPartColor(Appearance appearance)
{
    const double level = isDark(appearance) ? 0.44 : 0.72;
    return QColor::fromRgbF(level, level, level);
}

QColor shadedChartColor(const QColor& color, Appearance appearance)
{
    const QColor c = color.toRgb();
    const bool dark = isDark(appearance);
    const double fraction = dark ? 0.4 : 0.48;
    const double target = dark ? 0.0 : 1.0;
    const auto blend = [&](double v) { return v + (target - v) * fraction; };
    return QColor::fromRgbF(blend(c.redF()), blend(c.greenF()), blend(c.blueF()), c.alphaF());
}

bool isShadedStoragePart(const StoragePart& part, const StorageRecord& storage)
{
    std::vector<const StoragePart*> grouped;
    for (const StoragePart& p : storage.parts)
        if (p.group)
            grouped.push_back(&p);
    const auto n = static_cast<std::ptrdiff_t>(grouped.size());
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (grouped[static_cast<std::size_t>(i)]->id == part.id)
            return (n - i) % 2 == 0;
    return false;
}

QColor storagePartColor(const StoragePart& part, const StorageRecord& storage,
                        Appearance appearance)
{
    if (!part.group) {
        // The reserved blocks stand apart from the used space beside them,
        // and what isn't measured yet from the rest that is.
        return part.id == HomePresentation::reservedID || part.id == HomePresentation::notMeasuredID
                   ? shadedChartColor(ungroupedPartColor(appearance), appearance)
                   : ungroupedPartColor(appearance);
    }
    const QColor base = color(*part.group, appearance);
    return isShadedStoragePart(part, storage) ? shadedChartColor(base, appearance) : base;
}

QColor storageStripeColor(const StoragePart& part, Appearance appearance)
{
    return part.group ? color(*part.group, appearance) : ungroupedPartColor(appearance);
}

std::vector<HatchStroke> hatchStrokes(double minX, double minY, double width, double height,
                                      double spacing)
{
    std::vector<HatchStroke> strokes;
    if (!(spacing > 0) || !(width > 0) || !(height >= 0))
        return strokes;
    const double maxX = minX + width;
    const double maxY = minY + height;
    for (double x = minX - height; x < maxX; x += spacing)
        strokes.push_back({x, maxY, x + height, minY});
    return strokes;
}

std::vector<StorageSegment> storageBarSegments(const StorageRecord& storage, double width)
{
    std::vector<StorageSegment> segments;
    if (!(width > 0) || storage.scaleBytes <= 0)
        return segments;
    const double scale = static_cast<double>(storage.scaleBytes);
    std::vector<double> widths;
    double shortfall = 0;
    double large = 0;
    for (const StoragePart& part : storage.parts) {
        const double w = static_cast<double>(part.bytes) * width / scale;
        widths.push_back(w);
        if (storageSegmentMinimum - w > 0)
            shortfall += storageSegmentMinimum - w;
        else
            large += w;
    }
    // Tiny parts are widened to the minimum only when the large ones can give
    // up the room without being squeezed out of shape.
    if (shortfall > 0 && large > 2 * shortfall)
        for (double& w : widths)
            w = w < storageSegmentMinimum ? storageSegmentMinimum : w - shortfall * w / large;
    double x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        segments.push_back({storage.parts[i], x, widths[i]});
        x += widths[i];
    }
    return segments;
}

FreeLabelPlacement freeLabelPlacement(const StorageRecord& storage,
                                      const std::vector<StorageSegment>& segments, double width)
{
    const double usedEnd = segments.empty() ? 0 : segments.back().x + segments.back().width;
    const double free = std::max(width - usedEnd, 0.0);
    if (storage.freeBytes < 1 || !(width > 0))
        return FreeLabelPlacement::none;
    return free >= freeLabelInsideMinimum ? FreeLabelPlacement::insideBar
                                          : FreeLabelPlacement::underBar;
}

double segmentDrawnWidth(const StorageSegment& segment)
{
    return std::max(1.0, segment.width - 2.0);
}

double segmentHatchWidth(const StorageSegment& segment)
{
    if (segment.part.bytes < 1 || segment.part.cleanableBytes <= 0)
        return 0;
    const double drawn = segmentDrawnWidth(segment);
    const double h = static_cast<double>(segment.part.cleanableBytes) * drawn /
                     static_cast<double>(segment.part.bytes);
    return std::min(drawn, h);
}

std::optional<std::string> segmentAt(const std::vector<StorageSegment>& segments, double px)
{
    for (const StorageSegment& s : segments)
        if (s.x <= px && px < s.x + s.width)
            return s.part.id;
    return std::nullopt;
}

double legendColumnWidth(double factor)
{
    return roundHalfAway(290 * factor);
}

std::vector<std::vector<StoragePart>> legendColumns(const std::vector<StoragePart>& parts,
                                                    int columns)
{
    std::vector<std::vector<StoragePart>> out;
    const auto c = static_cast<int>(parts.size());
    if (c == 0)
        return out;
    const int per = (c + std::max(1, std::min(c, columns)) - 1) / std::max(1, std::min(c, columns));
    for (int i = 0; i < c; i += per)
        out.emplace_back(parts.begin() + i, parts.begin() + std::min(c, i + per));
    return out;
}

int legendColumnCount(const std::vector<StoragePart>& parts, double offered, double factor)
{
    const double column = legendColumnWidth(factor);
    for (int k : {3, 2}) {
        const auto n = static_cast<double>(legendColumns(parts, k).size());
        if (n * column + std::max(0.0, n - 1) * legendColumnGap <= offered)
            return k;
    }
    return 1;
}

std::vector<StorageArc> storageRingArcs(const StorageRecord& storage)
{
    std::vector<StorageArc> arcs;
    if (storage.scaleBytes < 1)
        return arcs;
    std::vector<double> fractions;
    double sum = 0;
    for (const StoragePart& part : storage.parts) {
        const double f = std::max(ringMinimumFraction, static_cast<double>(part.bytes) /
                                                           static_cast<double>(storage.scaleBytes));
        fractions.push_back(f);
        sum += f;
    }
    if (sum > 1)
        for (double& f : fractions)
            f /= sum;
    double s = 0;
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        arcs.push_back({storage.parts[i], s, std::min(1.0, s + fractions[i])});
        s += fractions[i];
    }
    return arcs;
}

int storageRingSize(double factor)
{
    return static_cast<int>(roundHalfAway(140 * factor));
}

std::optional<std::string> storageRingArcAt(const std::vector<StorageArc>& arcs, double px,
                                            double py, double width, double height)
{
    const double dx = px - width / 2;
    const double dy = py - height / 2;
    const double r = std::hypot(dx, dy);
    const double middle = std::min(width, height) * 0.5 - ringStroke / 2;
    if (std::abs(r - middle) > ringStroke / 2 + 3)
        return std::nullopt;
    double t = std::atan2(dx, -dy) / (2 * std::numbers::pi);
    if (t < 0)
        t += 1;
    for (const StorageArc& arc : arcs)
        if (arc.start <= t && t < arc.end)
            return arc.part.id;
    return std::nullopt;
}

ArcTrim storageArcTrim(const StorageArc& arc, double p)
{
    ArcTrim trim;
    trim.from = arc.start * p + 0.002;
    trim.to = std::max(trim.from, arc.end * p - 0.002);
    const StoragePart& part = arc.part;
    if (part.cleanableBytes >= 1 && part.bytes >= 1) {
        const double c = std::min(1.0, static_cast<double>(part.cleanableBytes) /
                                           static_cast<double>(part.bytes));
        trim.hatchFrom = std::max(trim.from, trim.to - (trim.to - trim.from) * c);
    }
    return trim;
}

namespace {
std::string headlineSentence(const StorageRecord& s)
{
    return localized("%@ of %@ used, %@ free.", "VoiceOver: the disk's used, total and free space",
                     {s.usedShown, s.totalShown, s.freeShown});
}

std::string cleanableSentence(const StoragePart& part)
{
    return localized("In %@: about %@ can be cleaned up.",
                     "VoiceOver: how much of a storage group can be cleaned up",
                     {part.title, ByteFormat::string(part.cleanableBytes)});
}
} // namespace

std::string storageSpokenValue(const StorageRecord& storage)
{
    std::string text = headlineSentence(storage);
    for (const StoragePart& part : storage.parts)
        text += ' ' + localized("%@ %@.", "VoiceOver: a storage group's name and its size",
                                {part.title, part.shown});
    for (const StoragePart& part : storage.cleanableParts())
        text += ' ' + cleanableSentence(part);
    return text;
}

// --- motion ----------------------------------------------------------------

int storageHighlightDuration(bool reduceMotion)
{
    return reduceMotion ? 0 : 150;
}

int storageRecordDuration(bool reduceMotion)
{
    return reduceMotion ? 0 : 220;
}

double storagePartOpacity(const std::string& partID, const std::optional<std::string>& highlighted)
{
    return highlighted && *highlighted != partID ? 0.35 : 1.0;
}

double storagePartOpacity(const std::string& partID, const std::optional<std::string>& from,
                          const std::optional<std::string>& to, double t)
{
    const double start = storagePartOpacity(partID, from);
    const double end = storagePartOpacity(partID, to);
    t = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
    return start + (end - start) * t;
}

namespace {

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// The items of `to` moved from their place in `from`, followed by the items
// of `from` that are gone, as `make(part, fromValues, toValues)` gives them.
template <class Item, class Span>
std::vector<Item> interpolated(const std::vector<Item>& from, const std::vector<Item>& to, double t,
                               Span spanOf, std::function<Item(const Item&, std::pair<double, double>)> with)
{
    t = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
    std::vector<Item> out;
    for (const Item& item : to) {
        const auto before = std::ranges::find_if(
            from, [&](const Item& other) { return other.part.id == item.part.id; });
        const auto [a1, b1] = spanOf(item);
        // A new part grows from nothing where it will stand.
        const auto [a0, b0] = before != from.end() ? spanOf(*before) : std::pair(a1, a1);
        out.push_back(with(item, {lerp(a0, a1, t), lerp(b0, b1, t)}));
    }
    for (const Item& item : from) {
        if (std::ranges::any_of(to, [&](const Item& other) { return other.part.id == item.part.id; }))
            continue;
        // A part gone shrinks to nothing where it stood.
        const auto [a0, b0] = spanOf(item);
        out.push_back(with(item, {lerp(a0, a0, t), lerp(b0, a0, t)}));
    }
    return out;
}

} // namespace

std::vector<StorageSegment> interpolatedSegments(const std::vector<StorageSegment>& from,
                                                 const std::vector<StorageSegment>& to, double t)
{
    return interpolated<StorageSegment>(
        from, to, t,
        [](const StorageSegment& s) { return std::pair(s.x, s.x + s.width); },
        [](const StorageSegment& s, std::pair<double, double> span) {
            return StorageSegment{s.part, span.first, std::max(0.0, span.second - span.first)};
        });
}

std::vector<StorageArc> interpolatedArcs(const std::vector<StorageArc>& from,
                                         const std::vector<StorageArc>& to, double t)
{
    return interpolated<StorageArc>(
        from, to, t, [](const StorageArc& a) { return std::pair(a.start, a.end); },
        [](const StorageArc& a, std::pair<double, double> span) {
            return StorageArc{a.part, span.first, std::max(span.first, span.second)};
        });
}

StorageChartDescriptor StorageChartDescriptor::make(const StorageRecord& storage)
{
    StorageChartDescriptor d;
    d.title = localized("Disk usage", "Storage chart: its title");
    d.summary = headlineSentence(storage);
    for (const StoragePart& part : storage.cleanableParts())
        d.summary += ' ' + cleanableSentence(part);
    d.xAxisTitle = localized("Group", "VoiceOver chart axis: storage groups");
    d.yAxisTitle = localized("Size", "Chart axis: sizes");
    d.seriesName = d.title;
    for (const StoragePart& part : storage.parts) {
        d.categories.push_back(part.title);
        d.values.push_back(ByteFormat::gigabytes(part.bytes));
    }
    d.categories.push_back(localized("Free", "Storage bar: the disk space not in use"));
    d.values.push_back(ByteFormat::gigabytes(storage.freeBytes));
    d.yMax = std::max(1.0, *std::max_element(d.values.begin(), d.values.end()));
    return d;
}

std::string StorageChartDescriptor::describeValue(double gigabytes)
{
    return ByteFormat::string(ByteFormat::bytesFromGigabytes(gigabytes));
}

} // namespace korvane::app
