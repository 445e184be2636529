#include "drives/GamesModelPages.h"

#include "model/AppModel.h"
#include "support/Clock.h"
#include "timeline/RelativePeriod.h"

namespace korvane::app {

namespace {

constexpr double week = 604'800;
constexpr double month = 2'592'000;

Date nowOf(const AppModel& model)
{
    return model.services().now ? model.services().now() : SystemClock().now();
}

} // namespace

std::optional<GamesPresentation::Page> gamesPage(const AppModel& model)
{
    const std::optional<StorageSnapshot>& latest = model.latestSnapshot();
    if (!latest)
        return std::nullopt;
    const Date now = nowOf(model);
    const Date start = model.hero().periodStart.value_or(
        Date::fromSecondsSince1970(now.secondsSince1970 - week));
    const std::map<std::string, GamePeriodChange> changes =
        gamePeriodChanges(model.snapshots(), start);
    const std::string period = model.snapshots().empty() ? GamesPresentation::thisWeek()
                                                         : periodTexts(start, now).first;
    std::optional<GameFacts> games;
    if (latest->system)
        games = latest->system->games;
    std::set<std::string> planRuleIDs;
    for (const PlanItem& item : model.plan().items)
        planRuleIDs.insert(item.finding.rule.id);
    return GamesPresentation::page(games, changes, period, now, planRuleIDs);
}

std::optional<GamesPresentation::GamePage> gamePage(const AppModel& model, const std::string& id)
{
    const std::optional<StorageSnapshot>& latest = model.latestSnapshot();
    if (!latest || !latest->system || !latest->system->games)
        return std::nullopt;
    const GameFacts::Entry* entry = latest->system->games->entry(id);
    if (!entry)
        return std::nullopt;
    const Date now = nowOf(model);
    std::vector<SystemDataPoint> points;
    auto series = gameSizeSeries(model.snapshots(), TimeRange::month, now);
    if (const auto found = series.find(id); found != series.end())
        points = std::move(found->second);
    std::optional<GamePeriodChange> change;
    const auto changes = gamePeriodChanges(model.snapshots(),
                                           Date::fromSecondsSince1970(now.secondsSince1970 - month));
    if (const auto found = changes.find(id); found != changes.end())
        change = found->second;
    return GamesPresentation::gamePage(*entry, points, change, now);
}

} // namespace korvane::app
