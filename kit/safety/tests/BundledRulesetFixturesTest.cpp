// Every fixture of the built-in recipe set must give the verdict it states,
// judged on the text of its path with the path validator's rules: `target`
// is a clean-up target, `match` is one of the recipe's places, and `reject`
// is neither a target (Trash recipes) nor a place (all others).

#include "paths/PathContext.h"
#include "paths/PathTemplate.h"
#include "paths/PathText.h"
#include "recipes/RuleStore.h"
#include "safety/ManagedPlaces.h"
#include "safety/PathValidator.h"
#include "text/Wildcard.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace korvane::bundled_ruleset_fixtures_test {
namespace {

// A made-up context: fixtures are judged on their text, nothing on disk.
const PathContext fixtureContext{"/Users/tester", "/private/var/folders/kv/T", "/"};

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool excluded(const ClassificationRule& rule, const std::string& path)
{
    const std::string name(lastPathComponent(path));
    return std::any_of(
        rule.cleanup.excludeNames.begin(), rule.cleanup.excludeNames.end(),
        [&](const std::string& pattern) { return Wildcard::matches(name, pattern); });
}

bool namedByTemplate(const ClassificationRule& rule, const std::string& path)
{
    return std::any_of(rule.paths.begin(), rule.paths.end(), [&](const std::string& raw) {
        return PathTemplate{raw}.matches(path, fixtureContext);
    });
}

// One of the recipe's places: a template names it and no exclusion applies.
bool isPlace(const ClassificationRule& rule, const std::string& path)
{
    return namedByTemplate(rule, path) && !excluded(rule, path);
}

bool inUserDomain(const std::string& path)
{
    const std::string home = fixtureContext.home + "/";
    if (path.starts_with(home)) {
        // The fixtures are written for homes where the Trash is ~/.Trash.
        const std::string relative = path.substr(home.size());
        return !PathValidator::isProtectedHomePath(relative) && relative != ".Trash" &&
               !relative.starts_with(".Trash/");
    }
    return path.starts_with(*fixtureContext.temporaryDirectory + "/");
}

// A clean-up target of the recipe, judged as the path validator does on the
// text of the path.
bool isTarget(const ClassificationRule& rule, const std::string& path)
{
    if (rule.cleanup.mechanism != CleanupMechanism::trash || !rule.permitsAutomaticCleanup() ||
        rule.allowedRoots.empty()) {
        return false;
    }
    const auto components = pathComponents(path);
    if (!path.starts_with('/') ||
        std::any_of(components.begin(), components.end(),
                    [](const auto& c) { return c == "." || c == ".."; })) {
        return false;
    }
    if (!inUserDomain(path)) {
        return false;
    }
    const std::string named = rule.targets == TargetMode::children ? parentOf(path) : path;
    if (!namedByTemplate(rule, named)) {
        return false;
    }
    bool insideRoot = false;
    for (const auto& raw : rule.allowedRoots) {
        const auto root = trimmingTrailingSlashes(fixtureContext.expand(raw).value_or(raw));
        if (path == root) {
            return false;
        }
        insideRoot = insideRoot || path.starts_with(root + "/");
    }
    // What a package manager, daemon or environment tool owns is never one,
    // but for the recipe the place names for a guided removal.
    const auto owner = ManagedPlaces::owning(path, fixtureContext);
    return insideRoot && !excluded(rule, path) &&
           (!owner || owner->guidesRemovalFor(rule.owner.id));
}

TEST(BundledRulesetFixturesTest, everyFixtureGivesItsVerdict)
{
    if (RuleResources::embedded().rulesetDocument.empty()) {
        GTEST_SKIP() << "resources/korvane-rules-v1.json is not there yet";
    }
    const auto store = RuleStore::bundled();
    ASSERT_TRUE(store.has_value()) << store.error().description();
    std::size_t checked = 0;
    for (const auto& rule : store->ruleset().rules) {
        for (const auto& fixture : rule.fixtures) {
            SCOPED_TRACE(rule.id + " " + fixture.path + " " +
                         std::string(rawValue(fixture.expect)));
            const auto expanded = fixtureContext.expand(fixture.path);
            ASSERT_TRUE(expanded.has_value());
            const std::string path = trimmingTrailingSlashes(*expanded);
            switch (fixture.expect) {
            case RuleFixture::Expectation::target:
                EXPECT_TRUE(isTarget(rule, path));
                break;
            case RuleFixture::Expectation::match:
                EXPECT_TRUE(isPlace(rule, path));
                break;
            case RuleFixture::Expectation::reject:
                // A Trash recipe refuses to clean it; any other recipe refuses to claim it.
                EXPECT_FALSE(rule.cleanup.movesToTrash() ? isTarget(rule, path)
                                                         : isPlace(rule, path));
                break;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

} // namespace
} // namespace korvane::bundled_ruleset_fixtures_test
