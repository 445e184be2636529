#pragma once

// The rules of the storage map's views, as plain functions a test reaches
// without a display: colours and hatching of blocks, the notes and action
// labels, the coverage figures and texts, which blocks get a written label,
// the blocks of the small-blocks row, the blocks the detail row describes and
// the list's bars. The widgets only draw what these decide.

#include "map/MapAction.h"
#include "map/MapBlock.h"
#include "map/MapLayout.h"
#include "map/MapModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// --- Palette and hatching ---

enum class MapColor { grewALot, grew, aboutTheSame, shrank, noHistory, notMeasured };

// The fill of a block: not measured for hidden space that is incomplete or
// has no history, else by its change.
MapColor mapColor(const MapBlock& block);
// Hatched: no history, or hidden space that is incomplete.
bool isHatched(const MapBlock& block);

struct MapLegendItem {
    std::string label;
    MapColor color;
    bool hatched = false;
};
// The legend's items in order; "Not measured yet" only when `showsUnmeasured`.
std::vector<MapLegendItem> mapLegendItems(bool showsUnmeasured);

// --- Notes and action labels ---

struct MapNote {
    std::string text;
    std::string symbol;
    bool operator==(const MapNote&) const = default;
};
// How a block's size was obtained; none for incomplete hidden space and for
// blocks measured since a later snapshot.
std::optional<MapNote> mapNote(const MapBlock& block);

// The top of the breadcrumb: the drive's name on a drive's map, "Your Mac"
// for the whole disk and for a drive Korvane no longer knows (no name).
std::string breadcrumbRootTitle(const std::string& driveName);

std::string mapActionTitle(MapAction action);
std::string mapActionSymbol(MapAction action);
// "map.action." and the case name.
std::string mapActionIdentifier(MapAction action);

// --- Coverage ---

struct MapCoverage {
    std::int64_t usedBytes = 0;
    std::int64_t measuredBytes = 0;
    std::int64_t notMeasuredBytes = 0;
    std::int64_t macOSBytes = 0;
    // Why notMeasuredBytes aren't measured (DiskMap::unmeasured()); none
    // when the map doesn't say.
    std::optional<DiskMap::Unmeasured> reason;
    // What the measured figures add up to beyond the used space and the
    // bytes they count again.
    std::int64_t excessBytes = 0;
    // The bytes they count more than once, as copies share their space.
    std::int64_t sharedAgainBytes = 0;

    // The map's own coverage (DiskMap::coverage()); none when nothing is
    // used, or nothing is hidden and the figures fit.
    static std::optional<MapCoverage> of(const DiskMap::Coverage& coverage);
    // The share measured, in whole percent, halves away from zero.
    std::int64_t share() const;

    bool operator==(const MapCoverage&) const = default;
};
std::string coverageMeasuredLine(const MapCoverage& coverage);
// The space not measured with its reason (unreadable folders only when the
// reason is theirs; with `needsAccess`, the sentence that offers access),
// then what the system keeps hidden, then by how much the measured figures
// exceed the used space.
std::string coverageHiddenLine(const MapCoverage& coverage, bool needsAccess);
std::string coverageSymbol(const MapCoverage& coverage);
bool coverageOffersAccess(const MapCoverage& coverage, bool needsAccess);

// --- Block labels ---

// Whether any scalar of `text` lies in U+3000…U+9FFF or U+FF00…U+FFEF.
bool hasWideCharacters(std::string_view text);
// The pieces of a title that must each fit on one line: words split at
// spaces, each wide character alone, each run of other characters together.
std::vector<std::string> labelTokens(std::string_view title);
// The width of a text on one line in the label's title font.
using TextWidth = std::function<double(const std::string& text)>;
// Whether a block's label fits in its layout rectangle at text `factor`.
bool fitBlockLabel(const std::string& title, const MapRect& rect, double factor,
                   const TextWidth& width);
// The second line of a block's label: the size, and the change unless it is
// "about the same", none, or the block is unmeasured hidden space.
std::string blockSecondLine(const MapBlock& block);

// --- The row of small blocks, the detail row, the list ---

// The level's blocks whose ids are in `unlabeled`, in level order.
std::vector<MapBlock> smallBlocks(const std::vector<MapBlock>& blocks,
                                  const std::set<std::string>& unlabeled);
// The block whose id is `selectedID` in the level, else the level's current.
std::optional<MapBlock> selectedBlock(const MapModel::Level& level,
                                      const std::optional<std::string>& selectedID);
// The hovered block in the level, else the selected block.
std::optional<MapBlock> focusBlock(const MapModel::Level& level,
                                   const std::optional<std::string>& hoveredID,
                                   const std::optional<std::string>& selectedID);
// The detail row's sentence about `focus`, or the placeholder.
std::string detailSentence(const MapModel::Level& level, const std::optional<MapBlock>& focus);
// The largest block's bytes when at least 2, else 1.
std::int64_t listScale(const std::vector<MapBlock>& blocks);
// A bar's width in `available` points: at least 3.
double listBarWidth(double available, std::int64_t bytes, std::int64_t scale);
// "Not measured yet" for unmeasured hidden space, else the change's text.
std::string listChangeText(const MapBlock& block);
// The sizes the map shows: "At least" for incomplete blocks.
std::string blockSizeText(const MapBlock& block);

} // namespace korvane::app
