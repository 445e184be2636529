#pragma once

// The geometry, colours and spoken texts of the storage bar, legend and ring,
// kept apart from the widgets so that every decision is testable without a
// screen. Lengths are logical pixels.

#include "model/HomePresentation.h"
#include "components/Theme.h"

#include <QColor>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

using StoragePart = HomePresentation::Storage::Part;
using StorageRecord = HomePresentation::Storage;

// --- colours ---------------------------------------------------------------

QColor storageTrackColor(Appearance appearance);
QColor ungroupedPartColor(Appearance appearance);
// The colour blended 40 % toward black in a dark appearance, else 48 % toward white.
QColor shadedChartColor(const QColor& color, Appearance appearance);
// True for every second grouped part counted from the last grouped one.
bool isShadedStoragePart(const StoragePart& part, const StorageRecord& storage);
QColor storagePartColor(const StoragePart& part, const StorageRecord& storage,
                        Appearance appearance);
// The hatch stripes: the group's colour unshaded, or the ungrouped grey.
QColor storageStripeColor(const StoragePart& part, Appearance appearance);

// The 45° strokes of a hatch in a rectangle: each from (x, maxY) to
// (x + height, minY), starting at minX − height and stepping by `spacing`.
struct HatchStroke {
    double x1, y1, x2, y2;
    bool operator==(const HatchStroke&) const = default;
};
std::vector<HatchStroke> hatchStrokes(double minX, double minY, double width, double height,
                                      double spacing);

// --- bar -------------------------------------------------------------------

struct StorageSegment {
    StoragePart part;
    double x = 0;
    double width = 0;
    bool operator==(const StorageSegment&) const = default;
};

inline constexpr double storageBarHeight = 18;
inline constexpr double storageSegmentMinimum = 5;
inline constexpr double freeLabelInsideMinimum = 44;

std::vector<StorageSegment> storageBarSegments(const StorageRecord& storage, double width);

enum class FreeLabelPlacement { none, insideBar, underBar };
// Where "Free" goes for a bar of `width` with these segments.
FreeLabelPlacement freeLabelPlacement(const StorageRecord& storage,
                                      const std::vector<StorageSegment>& segments, double width);
// The drawn width of a segment (a 2-px gap of track follows it) and its
// hatched share at the trailing end.
double segmentDrawnWidth(const StorageSegment& segment);
double segmentHatchWidth(const StorageSegment& segment);
// The first segment with x ≤ px < x + width (gaps count); none over free space.
std::optional<std::string> segmentAt(const std::vector<StorageSegment>& segments, double px);

// --- legend ----------------------------------------------------------------

inline constexpr double legendColumnGap = 24;
// The ideal width of a column: 290 × factor rounded to a whole pixel.
double legendColumnWidth(double factor);
// The parts cut into k columns of ceil(c / min(c, k)) parts each, in order.
std::vector<std::vector<StoragePart>> legendColumns(const std::vector<StoragePart>& parts,
                                                    int columns);
// The first of 3, 2, 1 columns whose ideal width fits `offered` (1 when none).
int legendColumnCount(const std::vector<StoragePart>& parts, double offered, double factor);

// --- ring ------------------------------------------------------------------

struct StorageArc {
    StoragePart part;
    double start = 0; // fractions of the circle, clockwise from twelve o'clock
    double end = 0;
    bool operator==(const StorageArc&) const = default;
};

inline constexpr double ringStroke = 15;
inline constexpr double ringMinimumFraction = 0.006;

std::vector<StorageArc> storageRingArcs(const StorageRecord& storage);
// The ring's side: 140 × factor rounded to a whole pixel.
int storageRingSize(double factor);
// The arc under a point of the ring square (y grows downward); none off the
// ring's band (more than 10.5 from the middle radius) or over free space.
std::optional<std::string> storageRingArcAt(const std::vector<StorageArc>& arcs, double px,
                                            double py, double width, double height);

// The trims of one arc at draw-in progress p: from/to leave a 0.004 gap
// between neighbours; hatchFrom starts the striped cleanable share.
struct ArcTrim {
    double from = 0;
    double to = 0;
    std::optional<double> hatchFrom;
    bool operator==(const ArcTrim&) const = default;
};
ArcTrim storageArcTrim(const StorageArc& arc, double progress);

// --- motion ----------------------------------------------------------------

// How long the bar and the ring take to show a new highlighted part (150 ms)
// and a new record (220 ms); none when motion is reduced.
int storageHighlightDuration(bool reduceMotion);
int storageRecordDuration(bool reduceMotion);
// The opacity of a part: 0.35 while another part is highlighted, else 1.
double storagePartOpacity(const std::string& partID, const std::optional<std::string>& highlighted);
// Its opacity at progress t (0 to 1) of the move from highlighting `from` to `to`.
double storagePartOpacity(const std::string& partID, const std::optional<std::string>& from,
                          const std::optional<std::string>& to, double t);
// The segments at progress t of the move from `from` to `to`: a part in both
// moves and resizes, a new part grows from nothing at its place, a part gone
// shrinks to nothing at its place. At t = 1, `to`; at t = 0, `from` (parts
// gone drawn, new ones with no width).
std::vector<StorageSegment> interpolatedSegments(const std::vector<StorageSegment>& from,
                                                 const std::vector<StorageSegment>& to, double t);
// The arcs the same way, by their start and end.
std::vector<StorageArc> interpolatedArcs(const std::vector<StorageArc>& from,
                                         const std::vector<StorageArc>& to, double t);

// --- spoken summary and chart description ---------------------------------

std::string storageSpokenValue(const StorageRecord& storage);

// What assistive technology and the gallery read of the storage chart.
struct StorageChartDescriptor {
    std::string title;
    std::string summary;
    std::string xAxisTitle;
    std::vector<std::string> categories;
    std::string yAxisTitle;
    double yMin = 0;
    double yMax = 1;
    std::string seriesName;
    std::vector<double> values; // decimal gigabytes

    static StorageChartDescriptor make(const StorageRecord& storage);
    // A value on the vertical axis as a size text.
    static std::string describeValue(double gigabytes);

    bool operator==(const StorageChartDescriptor&) const = default;
};

} // namespace korvane::app
