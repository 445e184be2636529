// The recipe set built into the kit: it must load, pass every check and hold
// what the system looks up. Its fixtures are judged with the path validator's
// rules in the safety area's tests.
//
// These tests are skipped while resources/korvane-rules-v1.json is absent or
// empty (the build then embeds an empty buffer).

#include "RecipeTestSupport.h"
#include "recipes/RuleStore.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace korvane::bundled_ruleset_test {
namespace {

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

TEST_F(BundledRulesetTest, holdsTheRecipesTheSystemLooksUp)
{
    // Looked up by the Apple Intelligence report, System Data, Demo Mode and the games page.
    const std::vector<std::string> required{"apple-intelligence.models",
                                            "apple-intelligence.siri-assets",
                                            "apple.translation-assets",
                                            "apple-intelligence.caches",
                                            "system.swap",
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
                                            "apps.containers",
                                            "apps.data",
                                            "apps.caches",
                                            "system.crash-reports",
                                            "system.local-snapshots",
                                            "macos.mobile-assets",
                                            "system.reclaimable-space",
                                            "system.temporary-files",
                                            "macos.update-downloads",
                                            "apps.logs",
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
                                       "huggingface-cache",
                                       "go-module-cache",
                                       "flatpak-unused",
                                       "snap-revisions",
                                       "docker-engine-cleanup",
                                       "podman-cleanup",
                                       "libvirt-machines",
                                       "ollama-models",
                                       "ai-model-apps",
                                       "conda-environments",
                                       "poetry-environments",
                                       "rustup-toolchains",
                                       "steam-storage"};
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
} // namespace korvane::bundled_ruleset_test
