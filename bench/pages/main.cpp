// Times the builders every page calls on repaint (PageBuilders.h) on a
// generated history of 2,000 snapshots (150 recipe measurements each, six
// hours apart) and 10,000 events, and again on its newest 500 snapshots
// (with a quarter of the events): the median of 20 runs of each builder.
//
//   korvane-bench-pages [SNAPSHOTS] [RUNS]     (defaults 2000 and 20)
//
// Output: one line per page and builder with its medians at both sizes,
// then, last, "pages: slowest <name> <ms> ms, growth <x>": the slowest
// builder at the full history and how much longer all builders together take
// at the full history than at a quarter of it (4 times the history).

#include "PageBuilders.h"

#include "demo/DemoScenario.h"
#include "recipes/RuleStore.h"
#include "records/StorageEvent.h"
#include "services/AppServices.h"
#include "timeline/HeroSummaryBuilder.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>

namespace korvane::bench {

namespace {

std::vector<PageBuilders>& registry()
{
    static std::vector<PageBuilders> pages;
    return pages;
}

constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;
constexpr double step = 6 * 3600;

const StorageCategory categories[] = {
    StorageCategory::developer,        StorageCategory::packageCaches,
    StorageCategory::applicationCaches, StorageCategory::applicationData,
    StorageCategory::logs,              StorageCategory::browserCaches,
    StorageCategory::containersAndVMs,  StorageCategory::userFiles,
    StorageCategory::mediaDownloads,    StorageCategory::temporaryFiles,
    StorageCategory::appleIntelligence, StorageCategory::mailAndMessages,
};

struct History {
    std::vector<StorageSnapshot> snapshots;
    std::vector<StorageEvent> events;
    std::vector<CleanupReceipt> receipts;
    CleanupPlan plan;
};

History makeHistory(std::size_t count, std::size_t eventCount, double lastDate)
{
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    History history;
    constexpr std::size_t recipes = 150;
    std::vector<std::int64_t> bytes(recipes);
    for (auto& b : bytes)
        b = static_cast<std::int64_t>(unit(random) * 8 * GB);
    const double first = lastDate - static_cast<double>(count - 1) * step;
    for (std::size_t s = 0; s < count; ++s) {
        StorageSnapshot snapshot;
        snapshot.id = static_cast<std::int64_t>(s + 1);
        snapshot.date = Date::fromSecondsSince1970(first + static_cast<double>(s) * step);
        snapshot.kind = ScanKind::quick;
        snapshot.volume.name = "Home";
        snapshot.volume.totalBytes = 2'000 * GB;
        std::int64_t used = 300 * GB;
        for (std::size_t r = 0; r < recipes; ++r) {
            bytes[r] = std::max<std::int64_t>(
                0, bytes[r] + static_cast<std::int64_t>((unit(random) - 0.45) * 30 * MB));
            RuleMeasurement m;
            m.ruleID = "recipe." + std::to_string(r);
            m.category = categories[r % std::size(categories)];
            m.ownerID = "owner." + std::to_string(r % 40);
            m.ownerName = "Owner " + std::to_string(r % 40);
            m.logicalBytes = bytes[r];
            m.allocatedBytes = bytes[r];
            used += bytes[r];
            snapshot.measurements[m.ruleID] = std::move(m);
        }
        snapshot.volume.availableBytes = snapshot.volume.totalBytes - used;
        snapshot.volume.importantAvailableBytes = snapshot.volume.availableBytes;
        history.snapshots.push_back(std::move(snapshot));
    }
    for (std::size_t e = 0; e < eventCount; ++e) {
        StorageEvent event;
        event.id = "event." + std::to_string(e);
        event.date = Date::fromSecondsSince1970(
            first + static_cast<double>(e) * static_cast<double>(count - 1) * step /
                        static_cast<double>(std::max<std::size_t>(1, eventCount)));
        event.kind = StorageEvent::Kind::growth;
        event.title = "Recipe " + std::to_string(e % recipes) + " grew";
        event.deltaBytes = static_cast<std::int64_t>((unit(random) - 0.3) * 2 * GB);
        event.ruleIDs = {"recipe." + std::to_string(e % recipes)};
        history.events.push_back(std::move(event));
    }
    for (std::size_t r = 0; r < 400; ++r) {
        CleanupReceipt receipt;
        receipt.id = Uuid::random();
        receipt.ruleID = "recipe." + std::to_string(r % recipes);
        receipt.date = Date::fromSecondsSince1970(lastDate - static_cast<double>(r) * 3 * step);
        receipt.movedToTrash = true;
        receipt.status = CleanupReceipt::Status::verified;
        receipt.paths = {{"~/.cache/r" + std::to_string(r), std::nullopt, 50 * MB,
                          ReceiptPath::Outcome::movedToTrash}};
        history.receipts.push_back(std::move(receipt));
    }
    for (std::size_t i = 0; i < 200; ++i) {
        PlanItem item;
        const std::size_t r = i % recipes;
        item.action.id = "action:recipe." + std::to_string(i);
        item.action.mechanism = CleanupMechanism::trash;
        item.action.estimatedBytes = bytes[r];
        item.action.safety.automaticCleanupAllowed = true;
        item.finding.id = "recipe." + std::to_string(i);
        item.finding.rule.id = "recipe." + std::to_string(r);
        item.finding.rule.category = categories[r % std::size(categories)];
        item.finding.category = item.finding.rule.category;
        item.finding.title = "Recipe " + std::to_string(r);
        item.finding.safety.level = i % 3 == 0 ? SafetyLevel::review : SafetyLevel::safe;
        item.finding.safety.inUse = InUseStatus::notDetected();
        item.isRecommended = true;
        item.priority = static_cast<double>(i % 7);
        history.plan.items.push_back(std::move(item));
    }
    return history;
}

// A model over the demo bundle (nothing read from this machine) holding the history.
std::unique_ptr<app::AppModel> makeModel(const History& history)
{
    auto recipes = RuleStore::bundled();
    if (!recipes)
        return nullptr;
    auto services =
        app::AppServices::makeDemo(std::move(*recipes), app::LaunchOptions::Scenario::standard);
    if (!services)
        return nullptr;
    const Date now = history.snapshots.back().date;
    services->now = [now] { return now; };
    auto model = std::make_unique<app::AppModel>(std::move(*services));
    model->setSnapshots(history.snapshots);
    model->setEvents(history.events);
    model->setReceipts(history.receipts);
    model->setPlan(history.plan);
    model->setHero(heroSummary(model->makeTimelineEngine(), model->snapshots(), now));
    return model;
}

double medianMilliseconds(app::AppModel& model, const PageBuilder& builder, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // A change of an observed field: every memoised value is made anew.
        model.setSearchText(i % 2 == 0 ? "a" : "b");
        const auto start = std::chrono::steady_clock::now();
        builder.run(model);
        times.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

} // namespace

bool registerPageBuilders(std::string page, std::vector<PageBuilder> builders)
{
    registry().push_back({std::move(page), std::move(builders)});
    return true;
}

const std::vector<PageBuilders>& registeredPageBuilders() { return registry(); }

} // namespace korvane::bench

int main(int argc, char** argv)
{
    using namespace korvane;
    using namespace korvane::bench;
    QCoreApplication application(argc, argv);
    const std::size_t snapshots = argc > 1 ? std::stoul(argv[1]) : 2'000;
    const int runs = argc > 2 ? std::stoi(argv[2]) : 20;
    const double lastDate = 1'790'000'000;
    const std::size_t quarter = std::max<std::size_t>(2, snapshots / 4);
    auto full = makeModel(makeHistory(snapshots, snapshots * 5, lastDate));
    auto small = makeModel(makeHistory(quarter, quarter * 5, lastDate));
    if (!full || !small) {
        std::fprintf(stderr, "the demo services could not be made\n");
        return 1;
    }
    std::string slowest;
    double slowestMs = -1;
    double fullTotal = 0;
    double smallTotal = 0;
    for (const PageBuilders& page : registeredPageBuilders()) {
        for (const PageBuilder& builder : page.builders) {
            const double atFull = medianMilliseconds(*full, builder, runs);
            const double atQuarter = medianMilliseconds(*small, builder, runs);
            std::printf("%s %s: %.3f ms at %zu snapshots, %.3f ms at %zu\n", page.page.c_str(),
                        builder.name.c_str(), atFull, snapshots, atQuarter, quarter);
            fullTotal += atFull;
            smallTotal += atQuarter;
            if (atFull > slowestMs) {
                slowestMs = atFull;
                slowest = page.page + "." + builder.name;
            }
        }
    }
    if (slowestMs < 0) {
        std::fprintf(stderr, "no page registered any builder\n");
        return 1;
    }
    std::printf("pages: slowest %s %.2f ms, growth %.2f\n", slowest.c_str(), slowestMs,
                smallTotal > 0 ? fullTotal / smallTotal : 0.0);
    return 0;
}
