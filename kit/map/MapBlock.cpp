#include "map/MapBlock.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

namespace korvane {

namespace {

constexpr std::int64_t shrankBound = -100'000'000;
constexpr std::int64_t grewBound = 100'000'000;
constexpr std::int64_t aLotBound = 1'000'000'000;
constexpr std::int64_t alwaysALotBound = 10'000'000'000;

} // namespace

MapBlock::Change MapBlock::Change::fromDelta(std::int64_t current,
                                             std::optional<std::int64_t> delta)
{
    if (!delta) {
        return noHistory();
    }
    const std::int64_t d = *delta;
    Kind kind = Kind::aboutTheSame;
    if (d <= shrankBound) {
        kind = Kind::shrank;
    } else if (d < grewBound) {
        kind = Kind::aboutTheSame;
    } else if (d < aLotBound) {
        kind = Kind::grew;
    } else if (d < alwaysALotBound) {
        std::int64_t earlier = saturatingSubtract(current, d);
        if (earlier < 2) {
            earlier = 1;
        }
        const bool quarter = static_cast<double>(d) >= 0.25 * static_cast<double>(earlier);
        kind = quarter ? Kind::grewALot : Kind::grew;
    } else {
        kind = Kind::grewALot;
    }
    return {kind, d};
}

MapBlock::Change MapBlock::Change::fromEarlierSize(std::int64_t current,
                                                   std::optional<std::int64_t> earlier)
{
    if (!earlier) {
        return noHistory();
    }
    return fromDelta(current, saturatingSubtract(current, *earlier));
}

std::string MapBlock::Change::text() const
{
    switch (kind) {
    case Kind::grewALot:
    case Kind::grew:
        return localizedWithKey("map.change.grew", "Grew %@",
                                "Storage map: how much a block grew, e.g. Grew 12.5 GB",
                                {ByteFormat::string(bytes)});
    case Kind::shrank:
        return localizedWithKey("map.change.shrank", "Shrank %@",
                                "Storage map: how much a block shrank, e.g. Shrank 1.5 GB",
                                {ByteFormat::sizeOfChange(bytes)});
    case Kind::aboutTheSame:
        return localized("About the same", "Storage map: a block that hardly changed");
    case Kind::noHistory:
        break;
    }
    return localized("No history yet", "Storage map: a block with no earlier size to compare with");
}

bool MapBlock::opensByDefault(const Place& place)
{
    switch (place.kind) {
    case Place::Kind::group:
    case Place::Kind::folder:
    case Place::Kind::files:
    case Place::Kind::apps:
    case Place::Kind::smaller:
        return true;
    default:
        return false;
    }
}

MapBlock MapBlock::make(std::string id, Place place, std::string title, std::int64_t bytes,
                        bool isComplete, Change change, std::optional<bool> canOpen)
{
    MapBlock block;
    block.canOpen = canOpen.value_or(opensByDefault(place));
    block.id = std::move(id);
    block.place = std::move(place);
    block.title = std::move(title);
    block.bytes = bytes;
    block.isComplete = isComplete;
    block.change = change;
    return block;
}

bool MapBlock::isSystemData() const
{
    return place.kind == Place::Kind::systemDataPart ||
           (place.kind == Place::Kind::group && place.group == DisplayGroup::systemData);
}

std::optional<std::string> MapBlock::folderPath() const
{
    if (place.kind != Place::Kind::folder) {
        return std::nullopt;
    }
    return place.value;
}

} // namespace korvane
