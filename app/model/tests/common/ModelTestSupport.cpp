/*
 * Builds the service bundles that model tests run on: one over a demo world, and one that is not a
 * demo but has only fixed or in-memory parts. Both take their recipes from a single shared load,
 * and their clock stands still at the date given, so what a model dates by it can be predicted
 * exactly.
 */
#include "ModelTestSupport.h"

#include "demo/DemoTrash.h"
#include "demo/DemoVolumeInspector.h"

#include <gtest/gtest.h>

namespace korvane::app::testing {

// The lambda runs on the first call only. The store is never deleted, so the reference stays valid
// even while other statics are destroyed at exit. If loading fails, the running test is marked as
// failed and callers still get a usable store, with an empty ruleset.
const RuleStore& bundledRecipes()
{
    static const RuleStore* recipes = [] {
        auto loaded = RuleStore::bundled();
        if (!loaded) {
            ADD_FAILURE() << "the bundled recipes did not load";
            return new RuleStore(Ruleset{});
        }
        return new RuleStore(std::move(*loaded));
    }();
    return *recipes;
}

AppServices demoServices(LaunchOptions::Scenario scenario, Date now)
{
    AppServices services;
    services.isDemo = true;
    services.scenario = scenario;
    services.ruleStore = bundledRecipes();
    services.pathContext = DemoScenario::pathContext();
    // Needs the rule store set above. Scanner, Trash and volume inspector then share one world, so
    // what one of them changes there the others see.
    DemoScenario data(now, services.ruleStore);
    auto world = std::make_shared<DemoWorld>(data, std::set<std::string>{});
    services.world = world;
    services.scanner = std::make_shared<DemoScanner>(world, DemoScanner::testStepDelay);
    services.store = *LocalStore::inMemory();
    // The demo Trash, as the program's Demo Mode has it: clean-ups end with a
    // verification scan that checks their receipts against it.
    services.trash = std::make_shared<DemoTrash>(world);
    services.verifier = ReceiptVerifier{services.pathContext, services.trash,
                                        std::make_shared<DemoVolumeInspector>(world), "/"};
    services.permissions = std::make_shared<StaticPermissions>(DemoScenario::permissions());
    services.aiFacts = [] { return AppleIntelligenceFacts{}; };
    // Captures the scenario by value, because the local one ends with this function.
    services.osUpdates = [data] { return data.osUpdates(); };
    services.system = [] { return DemoScenario::systemInfo(); };
    services.now = [now] { return now; };
    services.demo = data;
    services.drives = DriveServices::demo(data);
    return services;
}

// Scanner, Trash, verifier and drives keep their defaults here; a test that needs one sets it on
// the returned bundle.
AppServices liveServices(const std::string& home, Date now)
{
    AppServices services;
    services.ruleStore = bundledRecipes();
    services.pathContext.home = home;
    services.store = *LocalStore::inMemory();
    PermissionState granted;
    granted.fullDiskAccess = PermissionStatus::granted;
    services.permissions = std::make_shared<StaticPermissions>(granted);
    services.aiFacts = [] { return AppleIntelligenceFacts{}; };
    services.osUpdates = [] { return std::vector<OSUpdateRecord>{}; };
    services.system = [] { return SystemInfo{}; };
    services.now = [now] { return now; };
    return services;
}

} // namespace korvane::app::testing
