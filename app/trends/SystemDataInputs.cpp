#include "trends/SystemDataInputs.h"

#include "history/HistoryDates.h"
#include "model/AppModel.h"
#include "timeline/SystemDataHistory.h"
#include "vocabulary/EventGroup.h"

#include <QPointer>

namespace korvane::app::SystemDataInputs {

namespace {

constexpr double aWeek = 604'800;
constexpr double thirtyDays = 2'592'000;

Date now(const AppModel& model)
{
    return model.services().now ? model.services().now() : Date{};
}

} // namespace

SystemDataPresentation::Context context(const AppModel& model, const StorageSnapshot& snapshot)
{
    SystemDataPresentation::Context out;
    for (const PlanItem& item : model.plan().items)
        out.cleanUpRuleIDs.insert(item.finding.rule.id);
    for (const StorageFinding& finding : model.findings())
        out.findingIDs.emplace(finding.rule.id, finding.id); // the first of a recipe stays
    out.biggestApp = SystemDataPresentation::biggestAppData(snapshot, model.makeTimelineEngine());
    if (snapshot.system)
        out.gamesLink = SystemDataPresentation::gamesLinkText(snapshot.system->games);
    return out;
}

namespace {

// The last value made for one model, kept until the model changes or a new
// day begins ("today", "yesterday" and "since Tuesday" move with the
// calendar, not with the model): a page redrawn with an unchanged model on
// the same day costs a comparison.
template <class Value, class Key = int> struct Memo {
    QPointer<const AppModel> model;
    std::uint64_t revision = 0;
    Date day;
    Key key{};
    std::optional<Value> value;

    template <class Make>
    const std::optional<Value>& get(const AppModel& current, Key wanted, Make make)
    {
        const Date today = HistoryDates::startOfDay(now(current));
        if (model != &current || revision != current.revision() || day != today ||
            key != wanted) {
            value = make();
            model = &current;
            revision = current.revision();
            day = today;
            key = wanted;
        }
        return value;
    }
};

std::optional<SystemDataPresentation::Page> makePage(AppModel& model);
std::optional<SystemDataPresentation::PartPage> makePartPage(AppModel& model,
                                                             SystemDataBreakdown::PartID id);

} // namespace

std::optional<SystemDataPresentation::Page> page(AppModel& model)
{
    static Memo<SystemDataPresentation::Page> memo;
    return memo.get(model, 0, [&] { return makePage(model); });
}

std::optional<SystemDataPresentation::PartPage> partPage(AppModel& model,
                                                         SystemDataBreakdown::PartID id)
{
    static Memo<SystemDataPresentation::PartPage, SystemDataBreakdown::PartID> memo;
    return memo.get(model, id, [&] { return makePartPage(model, id); });
}

namespace {

std::optional<SystemDataPresentation::Page> makePage(AppModel& model)
{
    const std::optional<StorageSnapshot> latest = model.latestSnapshot();
    if (!latest)
        return std::nullopt;
    const Date at = now(model);
    const Date since = model.hero().periodStart.value_or(at.addingSeconds(-aWeek));
    const SystemDataBreakdown breakdown = model.systemDataBreakdown(*latest);
    const SystemDataChanges changes = model.systemDataHistory().changes(since);
    const VolumeStats volume = model.currentVolume().value_or(latest->volume);
    const std::int64_t purgeable = std::max<std::int64_t>(volume.purgeableEstimate(), 0);

    std::optional<std::string> totalText;
    if (const auto& storage = model.homeStorage({}))
        for (const auto& part : storage->parts)
            if (part.group == DisplayGroup::systemData) {
                totalText = part.shown;
                break;
            }
    std::optional<std::string> headline;
    const std::string systemDataTitle = title(EventGroup::systemData);
    for (const HeroRow& row : model.hero().rows)
        if (row.title == systemDataTitle) {
            headline = row.shown;
            break;
        }
    SystemDataPresentation::Context pageContext = context(model, *latest);
    if (const auto coverage = model.startupDiskCoverage()) {
        pageContext.excessBytes = coverage->excess;
        pageContext.unmeasured = coverage->reason;
    }
    return SystemDataPresentation::page(breakdown, changes, purgeable, pageContext, at, totalText,
                                        headline);
}

std::optional<SystemDataPresentation::PartPage> makePartPage(AppModel& model,
                                                             SystemDataBreakdown::PartID id)
{
    const std::optional<StorageSnapshot> latest = model.latestSnapshot();
    if (!latest)
        return std::nullopt;
    const Date at = now(model);
    const SystemDataBreakdown breakdown = model.systemDataBreakdown(*latest);
    SystemDataHistory& history = model.systemDataHistory();
    auto series = history.series(TimeRange::month, at);
    const auto points = series.find(id);
    const SystemDataChanges changes = history.changes(at.addingSeconds(-thirtyDays));
    return SystemDataPresentation::partPage(
        id, breakdown, points == series.end() ? std::vector<SystemDataPoint>{} : points->second,
        changes.change(id), context(model, *latest), at);
}

} // namespace

} // namespace korvane::app::SystemDataInputs
