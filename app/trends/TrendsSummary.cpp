#include "trends/TrendsSummary.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "trends/internal/TrendsDates.h"

#include <cstdlib>
#include <utility>

namespace korvane::app::TrendsSummary {

namespace {

constexpr std::int64_t gigabyte = 1'000'000'000;

// |value| without overflow for the most negative count.
std::uint64_t magnitude(std::int64_t value)
{
    return value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value)
                     : static_cast<std::uint64_t>(value);
}

// a − b, saturating: sizes never come near the limits, but stored numbers
// are outside input.
std::int64_t difference(std::int64_t a, std::int64_t b)
{
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return out;
}

} // namespace

std::optional<Figures> figures(const std::vector<SeriesPoint>& points,
                               const std::optional<std::string>& folderPath)
{
    std::vector<std::pair<Date, std::int64_t>> kept;
    for (const SeriesPoint& point : points) {
        if (!folderPath) {
            kept.emplace_back(point.date, point.usedBytes);
        } else if (auto found = point.folderBytes.find(*folderPath);
                   found != point.folderBytes.end()) {
            kept.emplace_back(point.date, found->second);
        }
    }
    if (kept.size() < 2)
        return std::nullopt;
    Figures result;
    result.now = kept.back().second;
    result.change = difference(kept.back().second, kept.front().second);
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const std::int64_t step = difference(kept[i].second, kept[i - 1].second);
        if (step == 0)
            continue;
        if (!result.biggest || magnitude(step) > magnitude(result.biggest->bytes))
            result.biggest = Step{step, kept[i].first};
    }
    return result;
}

std::string stepDateText(Date date, const TextLocale& locale)
{
    return TrendsDates::format(date, u"EEEEdMMMM", locale);
}

std::string takeaway(const Figures& figures, bool isFolder, const TextLocale& locale)
{
    const std::int64_t change = figures.change;
    if (change > -gigabyte && change < gigabyte) {
        if (figures.biggest && magnitude(figures.biggest->bytes) >= gigabyte)
            return localized("Storage held about steady over this period, despite a %@ step on %@.",
                             "Storage Trends takeaway",
                             {ByteFormat::signed_(figures.biggest->bytes),
                              stepDateText(figures.biggest->date, locale)});
        return localized("Storage held about steady over this period.", "Storage Trends takeaway");
    }
    const std::string size = ByteFormat::sizeOfChange(change);
    std::string first;
    if (change > 0)
        first = isFolder ? localized("This folder grew %@ over this period.",
                                     "Storage Trends takeaway for a folder", {size})
                         : localized("Storage use rose %@ over this period.",
                                     "Storage Trends takeaway", {size});
    else
        first = isFolder ? localized("This folder shrank %@ over this period.",
                                     "Storage Trends takeaway for a folder", {size})
                         : localized("Storage use fell %@ over this period.",
                                     "Storage Trends takeaway", {size});
    if (!figures.biggest)
        return first;
    const Step& step = *figures.biggest;
    const bool sameWay = change >= 0 ? step.bytes > 0 : step.bytes < 0;
    if (!sameWay)
        return first;
    const double share = static_cast<double>(step.bytes) / static_cast<double>(change);
    const std::string signedStep = ByteFormat::signed_(step.bytes);
    const std::string date = stepDateText(step.date, locale);
    if (share >= 0.5)
        return first + " " +
               localized("Most of it came in one step on %@ (%@).",
                         "Storage Trends takeaway: one step between two scans was at least half "
                         "the change",
                         {date, signedStep});
    return first + " " +
           localized("It built up over several scans; the biggest step was %@ on %@.",
                     "Storage Trends takeaway", {signedStep, date});
}

std::vector<Tile> figureTiles(const Figures& figures, const TextLocale& locale)
{
    std::vector<Tile> tiles{
        {localized("Now", "Storage Trends: the size at the latest scan"),
         ByteFormat::string(figures.now),
         std::nullopt},
        {localized("Change in this period",
                   "Storage Trends: the size now less the size at the start of the period shown"),
         ByteFormat::signed_(figures.change),
         std::nullopt},
    };
    if (figures.biggest)
        tiles.push_back(
            {localized("Biggest change",
                       "Storage Trends: the largest change between two scans in the period shown"),
             ByteFormat::signed_(figures.biggest->bytes),
             TrendsDates::format(figures.biggest->date, u"EEEdMMM", locale)});
    return tiles;
}

} // namespace korvane::app::TrendsSummary
