#pragma once

// The treemap of a storage map level: one rectangle per block, with areas in
// proportion to the blocks' sizes, filling the drawing area (the squarified
// layout), and the neighbour search that moves the selection with the arrow
// keys. Pure functions, cheap enough for every redraw.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// A rectangle of doubles in the drawing's coordinates, where y grows
// downwards: the top edge is the one with the smaller y.
struct MapRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double midX() const { return x + width / 2; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double midY() const { return y + height / 2; }
    double maxY() const { return y + height; }

    bool operator==(const MapRect&) const = default;
};

namespace MapLayout {

enum class Direction { left, right, up, down };

// One rectangle per size, in the same order. Sizes below 1 get the zero
// rectangle and do not count; so do all sizes when their total is not above 0
// or the area has no width or height. Larger sizes are placed first (equal
// sizes in their given order), in rows along the shorter side of the space
// left, a row growing while its worst aspect ratio does not get worse.
std::vector<MapRect> rects(std::span<const std::int64_t> sizes, const MapRect& area);

// The rectangle to select from `index` when moving in `direction`, or none.
// Candidates have a width and height above 0, overlap the current rectangle
// across the direction by more than one point, and have their mid point more
// than one point beyond the current one; the one with the lowest score (the
// distance along the direction plus twice the distance across) wins, the
// lower index among equal scores. Never the current rectangle itself.
std::optional<std::size_t> neighbour(std::size_t index, std::span<const MapRect> rects,
                                     Direction direction);

} // namespace MapLayout

} // namespace korvane
