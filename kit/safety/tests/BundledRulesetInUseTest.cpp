// The built-in recipes' applications as a Linux desktop knows them running:
// each identifier (a desktop entry's, a Flatpak's, a snap's) puts exactly
// the recipes of its application in use, and the neighbours that run beside
// an application (a notifier, a launcher of IDEs) none.

#include "recipes/RuleStore.h"
#include "safety/SafetyEngine.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace korvane::bundled_ruleset_in_use_test {
namespace {

TEST(BundledRulesetInUseTest, anApplicationRunningUnderItsLinuxIdentifierHoldsItsOwnRecipes)
{
    const auto store = RuleStore::bundled();
    ASSERT_TRUE(store) << store.error().description();
    using Ids = std::set<std::string>;
    const Ids steam{"steam.compat-data", "steam.shader-cache", "steam.unfinished-downloads"};
    const Ids chrome{"browsers.chrome", "browser.on-device-model"};
    const Ids android{"android.emulators", "android.system-images"};
    const struct {
        const char* running;
        Ids expected;
    } cases[] = {
        {"firefox-esr", {"browsers.firefox"}}, // Debian's package
        {"firefox", {"browsers.firefox"}},     // Mozilla's package, the snap
        {"org.mozilla.firefox", {"browsers.firefox"}},
        {"google-chrome", chrome},
        {"google-chrome-beta", chrome},
        {"com.google.Chrome", chrome},
        {"chromium", {"browsers.chromium"}},
        {"org.chromium.Chromium", {"browsers.chromium"}},
        {"brave-browser", {"browsers.brave"}},
        {"com.brave.Browser", {"browsers.brave"}},
        {"microsoft-edge", {"browsers.edge"}},
        {"com.microsoft.Edge", {"browsers.edge"}},
        {"thunderbird", {"thunderbird.mail"}},
        {"org.mozilla.Thunderbird", {"thunderbird.mail"}},
        {"org.gnome.Evolution", {"evolution.mail"}},
        {"org.gnome.Evolution-alarm-notify", {}},
        {"signal-desktop", {"signal.attachments"}},
        {"org.signal.Signal", {"signal.attachments"}},
        {"org.telegram.desktop", {"telegram.media"}},
        {"telegram-desktop", {"telegram.media"}},
        {"org.gnome.DejaDup", {"dejadup.backups"}},
        {"org.gnome.DejaDup.Monitor", {}},
        {"spotify", {"spotify.cache"}},
        {"com.spotify.Client", {"spotify.cache"}},
        {"slack", {"slack.cache"}},
        {"com.slack.Slack", {"slack.cache"}},
        {"discord", {"discord.cache"}},
        {"com.discordapp.Discord", {"discord.cache"}},
        {"code", {"vscode.cache"}},
        {"com.visualstudio.code", {"vscode.cache"}},
        {"jetbrains-idea-ce", {"jetbrains.caches"}},
        {"jetbrains-pycharm", {"jetbrains.caches"}},
        {"jetbrains-toolbox", {}},
        {"jetbrains-studio", android},
        {"com.google.AndroidStudio", android},
        {"steam", steam},
        {"com.valvesoftware.Steam", steam},
        {"docker-desktop", {"docker.desktop"}},
        {"virtualbox", {"vm.virtualbox"}},
        {"lm-studio", {"lmstudio.models"}},
        {"org.gnome.Nautilus", {}},
    };
    const SafetyEngine engine{};
    for (const auto& c : cases) {
        Ids inUse;
        for (const ClassificationRule& rule : store->rules()) {
            if (engine.assess(rule, MeasurementStatus::measured, {}, {c.running}, nullptr)
                    .inUse.isRunning()) {
                inUse.insert(rule.id);
            }
        }
        EXPECT_EQ(inUse, c.expected) << c.running;
    }
}

} // namespace
} // namespace korvane::bundled_ruleset_in_use_test
