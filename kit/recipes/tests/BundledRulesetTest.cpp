// The recipe set built into the kit: it must load, pass every check, and
// every fixture in it must give the verdict it states.
//
// These tests are skipped while resources/korvane-rules-v1.json is absent or
// empty (the build then embeds an empty buffer).

#include "RecipeTestSupport.h"
#include "paths/PathContext.h"
#include "paths/PathTemplate.h"
#include "paths/PathText.h"
#include "recipes/RuleStore.h"
#include "text/Wildcard.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace korvane {
namespace {

// A made-up context: fixtures are judged on their text, nothing on disk.
const PathContext fixtureContext{"/Users/tester", "/private/var/folders/kv/T", "/"};

// Places inside the home folder that a clean-up never moves, as the path
// validator knows them: the folders themselves, and the folders with
// everything inside them.
const std::vector<std::string> protectedFolders{"Library",
                                                "Library/Caches",
                                                "Library/Application Support",
                                                "Library/Containers",
                                                "Library/Group Containers",
                                                "Library/Developer",
                                                "Library/Logs",
                                                "Library/Android",
                                                "Library/iTunes",
                                                "Documents",
                                                "Desktop",
                                                "Downloads",
                                                "Pictures",
                                                "Movies",
                                                "Music",
                                                "Public",
                                                "Applications",
                                                ".Trash"};
const std::vector<std::string> protectedTrees{"Library/Keychains",
                                              "Library/Preferences",
                                              "Library/Mail",
                                              "Library/Messages",
                                              "Library/Mobile Documents",
                                              "Library/CloudStorage",
                                              "Library/Photos",
                                              ".ssh",
                                              ".gnupg",
                                              "Documents",
                                              "Desktop",
                                              "Pictures",
                                              "Movies",
                                              "Music"};

std::string lastComponent(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool excluded(const ClassificationRule& rule, const std::string& path)
{
    const auto name = lastComponent(path);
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
        const std::string relative = path.substr(home.size());
        for (const auto& folder : protectedFolders) {
            if (relative == folder) {
                return false;
            }
        }
        for (const auto& tree : protectedTrees) {
            if (relative == tree || relative.starts_with(tree + "/")) {
                return false;
            }
        }
        return !relative.starts_with(".Trash/");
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
    return insideRoot && !excluded(rule, path);
}

class BundledRulesetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!RuleResources::embedded().rulesetDocument.empty()) {
            loaded = new std::expected<RuleStore, RuleStoreError>(RuleStore::bundled());
        }
    }
    static void TearDownTestSuite()
    {
        delete loaded;
        loaded = nullptr;
    }

    void SetUp() override
    {
        if (!loaded) {
            GTEST_SKIP() << "resources/korvane-rules-v1.json is not there yet";
        }
        ASSERT_TRUE(loaded->has_value()) << loaded->error().description();
        store = &**loaded;
    }

    // Loaded once for the suite.
    static inline std::expected<RuleStore, RuleStoreError>* loaded = nullptr;
    const RuleStore* store = nullptr;
};

TEST_F(BundledRulesetTest, loadsWithoutAnyValidationError)
{
    EXPECT_EQ(store->ruleset().schemaVersion, Ruleset::supportedSchemaVersion);
    for (const auto& issue : store->issues()) {
        EXPECT_EQ(issue.severity, RuleIssue::Severity::warning) << issue.description();
    }
    EXPECT_EQ(store->rules().size(), store->ruleset().rules.size());
}

TEST_F(BundledRulesetTest, everyFixtureGivesItsVerdict)
{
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

TEST_F(BundledRulesetTest, holdsTheRecipesTheSystemLooksUp)
{
    // Looked up by the Apple Intelligence report, System Data, Demo Mode and the games page.
    const std::vector<std::string> required{"apple-intelligence.models",
                                            "apple-intelligence.siri-assets",
                                            "apple.translation-assets",
                                            "apple-intelligence.caches",
                                            "macos.swap",
                                            "adobe.media-cache",
                                            "android.emulators",
                                            "apple.device-backups",
                                            "apple.icloud-drive",
                                            "apple.mail-downloads",
                                            "apple.messages-attachments",
                                            "apple.safari-cache",
                                            "browsers.chrome",
                                            "docker.desktop",
                                            "downloads.aged",
                                            "homebrew.cache",
                                            "huggingface.hub",
                                            "library.app-containers",
                                            "library.application-data",
                                            "macos.app-caches",
                                            "macos.crash-reports",
                                            "macos.local-snapshots",
                                            "macos.mobile-assets",
                                            "macos.purgeable",
                                            "macos.temporary-files",
                                            "macos.update-downloads",
                                            "macos.user-logs",
                                            "npm.cache",
                                            "pellune.unclassified",
                                            "pip.cache",
                                            "slack.cache",
                                            "spotify.cache",
                                            "swiftpm.cache",
                                            "uv.cache",
                                            "vscode.cache",
                                            "xcode.archives",
                                            "xcode.derived-data",
                                            "xcode.device-support",
                                            "xcode.previews",
                                            "xcode.simulator-caches",
                                            "xcode.simulator-devices",
                                            "xcode.simulator-runtimes",
                                            "yarn.cache",
                                            "steam.unfinished-downloads"};
    for (const auto& id : required) {
        EXPECT_NE(store->rule(id), nullptr) << id;
    }

    // The Apple Intelligence cache clean-up moves items through this recipe.
    const ClassificationRule* caches = store->rule("apple-intelligence.caches");
    ASSERT_NE(caches, nullptr);
    EXPECT_EQ(caches->targets, TargetMode::item);
    EXPECT_FALSE(caches->paths.empty());
}

TEST_F(BundledRulesetTest, namesOnlyGuidesAndSettingsTheApplicationHas)
{
    const std::set<std::string> guides{"apple-intelligence-recovery",
                                       "time-machine-snapshots",
                                       "messages-storage",
                                       "music-downloads",
                                       "podcasts-downloads",
                                       "cloud-local-copies",
                                       "virtual-machines",
                                       "docker-cleanup",
                                       "pnpm-store",
                                       "uv-cache",
                                       "conda-clean",
                                       "huggingface-cache"};
    const std::string settings = "x-apple.systempreferences:";
    const std::set<std::string> addresses{
        settings + "com.apple.preference.security?Privacy_AllFiles",
        settings + "com.apple.Siri-Settings.extension",
        settings + "com.apple.settings.Storage",
        settings + "com.apple.Time-Machine-Settings.extension",
        settings + "com.apple.Software-Update-Settings.extension",
        settings + "com.apple.Notifications-Settings.extension",
        settings + "com.apple.LoginItems-Settings.extension",
        settings + "com.apple.preference.security?Privacy_FilesAndFolders"};
    for (const auto& rule : store->ruleset().rules) {
        SCOPED_TRACE(rule.id);
        if (rule.cleanup.guide) {
            EXPECT_TRUE(guides.contains(*rule.cleanup.guide)) << *rule.cleanup.guide;
        }
        if (rule.prevention.macOSSetting && rule.prevention.macOSSetting->url) {
            EXPECT_TRUE(addresses.contains(*rule.prevention.macOSSetting->url))
                << *rule.prevention.macOSSetting->url;
        }
    }
}

} // namespace
} // namespace korvane
