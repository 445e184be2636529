#include "tools/TrashScanReport.h"

#include "support/CheckedNumber.h"

#include <algorithm>

namespace korvane {

namespace {

template <class Field> std::int64_t sumOfReadable(const TrashScanReport& report, Field field)
{
    std::int64_t total = 0;
    for (const auto& location : report.locations) {
        if (const auto* readable = std::get_if<TrashLocationReport::Readable>(&location.state)) {
            total = saturatingAdd(total, readable->*field);
        }
    }
    return total;
}

} // namespace

std::vector<TrashLocationReport> TrashScanReport::readableLocations() const
{
    std::vector<TrashLocationReport> result;
    std::copy_if(locations.begin(), locations.end(), std::back_inserter(result),
                 [](const auto& location) { return location.isReadable(); });
    return result;
}

std::vector<TrashLocationReport> TrashScanReport::unreadableLocations() const
{
    std::vector<TrashLocationReport> result;
    std::copy_if(locations.begin(), locations.end(), std::back_inserter(result),
                 [](const auto& location) { return !location.isReadable(); });
    return result;
}

std::int64_t TrashScanReport::itemCount() const
{
    return sumOfReadable(*this, &TrashLocationReport::Readable::itemCount);
}

std::int64_t TrashScanReport::allocatedBytes() const
{
    return sumOfReadable(*this, &TrashLocationReport::Readable::allocatedBytes);
}

std::int64_t TrashScanReport::logicalBytes() const
{
    return sumOfReadable(*this, &TrashLocationReport::Readable::logicalBytes);
}

bool TrashScanReport::sizeIsComplete() const
{
    return std::none_of(locations.begin(), locations.end(), [](const auto& location) {
        const auto* readable = std::get_if<TrashLocationReport::Readable>(&location.state);
        return readable && !readable->sizeIsComplete;
    });
}

TrashScanReport::Visibility TrashScanReport::visibility() const
{
    const bool anyReadable =
        std::any_of(locations.begin(), locations.end(),
                    [](const auto& location) { return location.isReadable(); });
    if (anyReadable) {
        const bool anyUnreadable =
            std::any_of(locations.begin(), locations.end(),
                        [](const auto& location) { return !location.isReadable(); });
        if (anyUnreadable) {
            return Visibility::partiallyAvailable;
        }
        return itemCount() == 0 ? Visibility::confirmedEmpty : Visibility::available;
    }
    const bool anyDenied =
        std::any_of(locations.begin(), locations.end(),
                    [](const auto& location) { return location.isAccessDenied(); });
    return anyDenied ? Visibility::accessDenied : Visibility::failed;
}

} // namespace korvane
