#include "map/MapLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace korvane::MapLayout {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The worst aspect ratio of a row of areas laid along a side of `side`
// points: the larger of side² × largest ÷ sum² and sum² ÷ (side² × smallest).
double worstRatio(std::span<const double> areas, double side)
{
    if (areas.empty() || side <= 0) {
        return infinity;
    }
    double sum = 0;
    double largest = areas.front();
    double smallest = areas.front();
    for (double area : areas) {
        sum += area;
        largest = std::max(largest, area);
        smallest = std::min(smallest, area);
    }
    if (sum <= 0 || smallest <= 0) {
        return infinity;
    }
    const double side2 = side * side;
    const double sum2 = sum * sum;
    return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}

// Lays the row out along the shorter side of `remaining` and takes its strip
// off `remaining`.
void layOutRow(std::span<const std::size_t> row, std::span<const double> rowAreas,
               MapRect& remaining, std::vector<MapRect>& result)
{
    const double sum = std::accumulate(rowAreas.begin(), rowAreas.end(), 0.0);
    if (sum <= 0) {
        return;
    }
    if (remaining.width >= remaining.height) {
        // A column at the left edge.
        const double thickness = sum / remaining.height;
        double y = remaining.minY();
        for (std::size_t i = 0; i < row.size(); ++i) {
            const double height = rowAreas[i] / thickness;
            result[row[i]] = MapRect{remaining.minX(), y, thickness, height};
            y += height;
        }
        remaining = MapRect{remaining.x + thickness, remaining.y,
                            std::max(0.0, remaining.width - thickness), remaining.height};
    } else {
        // A band along the top edge.
        const double thickness = sum / remaining.width;
        double x = remaining.minX();
        for (std::size_t i = 0; i < row.size(); ++i) {
            const double width = rowAreas[i] / thickness;
            result[row[i]] = MapRect{x, remaining.minY(), width, thickness};
            x += width;
        }
        remaining = MapRect{remaining.x, remaining.y + thickness, remaining.width,
                            std::max(0.0, remaining.height - thickness)};
    }
}

// `rect` cut to `area`; a rectangle wholly outside keeps no width or height.
MapRect clampedInto(const MapRect& rect, const MapRect& area)
{
    const double minX = std::clamp(rect.minX(), area.minX(), area.maxX());
    const double minY = std::clamp(rect.minY(), area.minY(), area.maxY());
    const double maxX = std::clamp(rect.maxX(), minX, area.maxX());
    const double maxY = std::clamp(rect.maxY(), minY, area.maxY());
    return MapRect{minX, minY, maxX - minX, maxY - minY};
}

} // namespace

std::vector<MapRect> rects(std::span<const std::int64_t> sizes, const MapRect& area)
{
    std::vector<MapRect> result(sizes.size());
    if (sizes.empty()) {
        return result;
    }
    // Summed as doubles: sizes near the 64-bit limit add up past it, and a
    // total capped there would give the first blocks the whole area.
    double total = 0;
    for (std::int64_t size : sizes) {
        if (size >= 1) {
            total += static_cast<double>(size);
        }
    }
    if (!(total > 0) || !(area.width > 0) || !(area.height > 0) || !std::isfinite(area.width) ||
        !std::isfinite(area.height)) {
        return result;
    }
    const double scale = (area.width * area.height) / total;

    std::vector<std::size_t> order;
    order.reserve(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] > 0) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });

    MapRect remaining = area;
    std::vector<std::size_t> row;
    std::vector<double> rowAreas;
    std::vector<double> candidate;
    for (std::size_t k : order) {
        const double areaOfK = static_cast<double>(sizes[k]) * scale;
        if (row.empty()) {
            row.push_back(k);
            rowAreas.push_back(areaOfK);
            continue;
        }
        const double side = std::min(remaining.width, remaining.height);
        candidate = rowAreas;
        candidate.push_back(areaOfK);
        if (worstRatio(rowAreas, side) >= worstRatio(candidate, side)) {
            row.push_back(k);
            rowAreas.push_back(areaOfK);
        } else {
            layOutRow(row, rowAreas, remaining, result);
            row.assign(1, k);
            rowAreas.assign(1, areaOfK);
        }
    }
    layOutRow(row, rowAreas, remaining, result);
    // Rounding may carry the last edge a hair past the area's.
    for (const std::size_t k : order) {
        result[k] = clampedInto(result[k], area);
    }
    return result;
}

std::optional<std::size_t> neighbour(std::size_t index, std::span<const MapRect> rects,
                                     Direction direction)
{
    if (index >= rects.size()) {
        return std::nullopt;
    }
    const MapRect& current = rects[index];
    const double cx = current.midX();
    const double cy = current.midY();
    const bool horizontal = direction == Direction::left || direction == Direction::right;

    std::optional<std::size_t> best;
    double bestScore = infinity;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const MapRect& candidate = rects[i];
        if (i == index || !(candidate.width > 0) || !(candidate.height > 0)) {
            continue;
        }
        const bool overlaps =
            horizontal
                ? candidate.minY() < current.maxY() - 1 && candidate.maxY() > current.minY() + 1
                : candidate.minX() < current.maxX() - 1 && candidate.maxX() > current.minX() + 1;
        if (!overlaps) {
            continue;
        }
        bool beyond = false;
        switch (direction) {
        case Direction::left:
            beyond = candidate.midX() < cx - 1;
            break;
        case Direction::right:
            beyond = candidate.midX() > cx + 1;
            break;
        case Direction::up:
            beyond = candidate.midY() < cy - 1;
            break;
        case Direction::down:
            beyond = candidate.midY() > cy + 1;
            break;
        }
        if (!beyond) {
            continue;
        }
        const double dx = std::abs(candidate.midX() - cx);
        const double dy = std::abs(candidate.midY() - cy);
        const double score = horizontal ? dx + 2 * dy : dy + 2 * dx;
        if (!best || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

} // namespace korvane::MapLayout
