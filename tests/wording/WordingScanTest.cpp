// Every text the programs show, in its Linux wording, names only what a Linux
// computer has (testing/WordingCheck.h): no "Mac" for the computer, no
// "macOS" for the system, none of the other system's products, folders or
// keyboard signs, no "Full Disk Access" grant, since file permissions alone
// decide what a Linux program may read, and no facility the Linux build
// stands in for under the other system's name: the search index, not
// "Spotlight"; backup snapshots, not "Time Machine"; local AI models, not
// "Apple Intelligence". The texts are read from the sources of the kit, the
// application and the helper (each literal passed to a text function), from
// the recipe set's strings table, from the wording catalogue and from every
// recovery guide the kit writes; later work cannot add a text that fails.

#include "SourceTexts.h"
#include "demo/DemoScenario.h"
#include "guides/RecoveryGuideGenerator.h"
#include "recipes/ClassificationRule.h"
#include "recipes/RuleResources.h"
#include "recipes/RuleStore.h"
#include "recipes/RuleTextTable.h"
#include "support/LinuxWording.h"
#include "support/Localized.h"
#include "system/SystemInfoReader.h"
#include "testing/WordingCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace korvane::wording_test {
namespace {

namespace fs = std::filesystem;

using korvane::testing::refusedWordIn;

struct FoundText {
    std::string place; // file:line
    SourceText source;
};

std::vector<FoundText> textsOfTheSources()
{
    const fs::path root = KORVANE_SOURCE_DIR;
    std::vector<FoundText> found;
    for (const char* area : {"kit", "app", "helper", "helper-core", "platform", "support"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / area)) {
            const fs::path& path = entry.path();
            const auto extension = path.extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
                continue;
            }
            const auto relative = fs::relative(path, root).generic_string();
            if (relative.find("/tests/") != std::string::npos) {
                continue; // tests name texts to compare, not to show
            }
            std::ifstream file(path, std::ios::binary);
            std::stringstream contents;
            contents << file.rdbuf();
            for (auto& text : sourceTexts(contents.str())) {
                found.push_back({relative + ":" + std::to_string(text.line), std::move(text)});
            }
        }
    }
    return found;
}

// What the person reads for a design text: every form the installed wording
// gives (each plural form), else the text itself.
std::vector<std::string> shownForms(const std::string& text)
{
    const auto wording = installedTextWording();
    const auto* entry = wording ? wording->find(defaultTextTable, text) : nullptr;
    if (!entry) {
        return {text};
    }
    std::vector<std::string> forms{entry->text};
    for (const auto& [category, form] : entry->plural) {
        forms.push_back(form);
    }
    return forms;
}

// The placeholders of a pattern in order ("%@", "%lld", "%1$@"…), which a
// rewording must keep so that no inserted name or number goes missing.
std::multiset<std::string> placeholders(const std::string& pattern)
{
    static const std::regex placeholder(R"(%(\d+\$)?(@|lld|ld|d))");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(pattern.begin(), pattern.end(), placeholder);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[2].str());
    }
    return found;
}

TEST(WordingScanTest, theCheckCatchesTheWordsALinuxUserDoesNotHave)
{
    struct Case {
        const char* text;
        const char* found;
    };
    const Case cases[] = {
        {"Nothing on your Mac was changed.", "Mac"},
        {"You won't be able to use this Mac's apps.", "Mac"},
        {"Two Macs", "Macs"},
        {"Reveal in Finder", "Finder"},
        {"Open System Settings \u25B8 Storage", "System Settings"},
        {"Choose Apple menu \u25B8 Restart.", "Apple"},
        {"Time Machine keeps snapshots on your computer", "Time Machine"},
        {"Backup snapshots", ""},
        {"The Spotlight search index", "Spotlight"},
        {"The search index", ""},
        {"Spotlights and floodlights", ""},
        {"Local AI models that the system downloads", ""},
        {"Apple Intelligence models", "Apple"},
        {"Files in iCloud Drive stay in iCloud", ""},
        {"iCloud Drive on your Mac", "Mac"},
        {"Moves it out of macOS's asset folder", "macOS"},
        {"Needs Big Sur or later", "Big Sur"},
        {"Their size needs Full Disk Access.", "Full Disk Access"},
        {"Your file permissions don't let Korvane read the full disk", ""},
        {"An emacOS-like name", ""},
        {"A virtual machine grew", ""},
        {"Show in Files", ""},
        {"Open Settings \u25B8 Notifications", ""},
        // The class, not a list of cases: devices, products, facilities,
        // folders, kinds of files and keyboard signs.
        {"iPhone and iPad backups", "iPhone"},
        {"Backups on this computer (D\u00e9j\u00e0 Dup)", ""},
        {"Xcode, simulators, and the caches of developer tools", "Xcode"},
        {"Android emulators and the caches of developer tools", ""},
        {"Siri and speech assets", "Siri"},
        {"Final Cut Pro 6.4 GB", "Final Cut"},
        {"Kdenlive 6.4 GB", ""},
        {"apps from the App Store", "App Store"},
        {"Messages and Mail attachments", "Messages and Mail"},
        {"Your messages and mail stay here", ""},
        {"System Integrity Protection stops every app", "System Integrity Protection"},
        {"Room macOS frees: purgeable space", "macOS"},
        {"Up to 12 GB with purgeable space", "purgeable"},
        {"Show Korvane in the menu bar", "menu bar"},
        {"The menu-bar icon", "menu-bar"},
        {"Show Korvane in the panel's tray", ""},
        {"/Users/demo/Downloads", "/Users/"},
        {"/home/demo/Downloads", ""},
        {"Reads ~/Library/Caches/pip", "~/Library"},
        {"Reads ~/.cache/pip", ""},
        {"Movies/Family archive.mov", "Movies"},
        {"Videos/Family archive.mkv", ""},
        {"Downloads/Installer.dmg", ".dmg"},
        {"Downloads/Installer.AppImage", ""},
        {"Final Project.app", "t.app"},
        {"app.korvane.Korvane", ""},
        {"You can also press \u2318+ and \u2318\u2212.", "\u2318"},
        {"Hold \u2325 to see more", "\u2325"},
        {"You can also press Ctrl++ and Ctrl+\u2212.", ""},
        // Its Library folder, but a launcher's own Library and the word in
        // its ordinary sense stay.
        {"App data in your Library grew 1 GB", "Library"},
        {"In Library \u203A Application Support", "Library"},
        {"In Steam's Library, right-click a game and choose Manage.", ""},
        {"Links against a shared library.", ""},
        // Ids, which the report and its JSON show.
        {"| Caches (~/.cache) | 2 GB | Safe | macos.app-caches v1 |", "macos.a"},
        {"library.app-containers", "library.a"},
        {"apple.safari-cache", "apple.s"},
        {"apps.caches v1", ""},
        {"desktop.thumbnails", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusedWordIn(c.text), c.found);
    }
}

TEST(WordingScanTest, sourceTextsReadLiteralsAsTheCompilerDoes)
{
    const std::string_view source = R"cpp(
        auto a = localized("Reveal in "
                           // a comment between the parts
                           "Finder", "A button");
        auto b = internal::localizedText("Open \"%@\" \u25B8 now", "", {name});
        auto c = localizedPlural("%lld file on your Mac", "%lld files on your Mac", n, "");
        auto d = localizedWithKey("map.grew", "Grew on your Mac", "A sentence");
        auto e = localized(text, "a variable is no literal");
        auto f = localized("a" + suffix, "nor is a sum");
        auto g = notlocalized("not a text function");
        auto h = localized(
            /* first */ "Scan", "comment with localized(\"inner\") inside");
        return bundleSentence("%@ is protected by macOS.", bundleName);
        auto i = rootSentence(*root, "The %@ folder is gone.", "Your folder is gone.");
        return sublineWith(volume, style, "Up to %@ once macOS clears it", "a comment");
        lines.push_back(permissionLine("Full Disk Access: %@", status));
        std::string bundleSentence(std::string_view pattern, std::string_view bundleName)
    )cpp";
    const std::vector<SourceText> expected{
        {"localized", "Reveal in Finder", 2},
        {"localizedText", "Open \"%@\" \u25B8 now", 5},
        {"localizedPlural", "%lld file on your Mac", 6},
        {"localizedPlural", "%lld files on your Mac", 6},
        {"localizedWithKey", "Grew on your Mac", 7},
        {"localized", "Scan", 11},
        {"bundleSentence", "%@ is protected by macOS.", 13},
        {"rootSentence", "The %@ folder is gone.", 14},
        {"rootSentence", "Your folder is gone.", 14},
        {"sublineWith", "Up to %@ once macOS clears it", 15},
        {"permissionLine", "Full Disk Access: %@", 16},
    };
    EXPECT_EQ(sourceTexts(source), expected);
}

TEST(WordingScanTest, everyTextOfTheSourcesNamesOnlyWhatLinuxHas)
{
    const auto texts = textsOfTheSources();
    // The scan must see the sources: a wrong folder would pass everything.
    ASSERT_GT(texts.size(), 1000u);
    for (const auto& found : texts) {
        if (korvane::testing::isAllowedDesignText(found.source.text)) {
            continue;
        }
        for (const auto& shown : shownForms(found.source.text)) {
            EXPECT_EQ(refusedWordIn(shown), "")
                << found.place << ": \"" << found.source.text << "\" shows as \"" << shown << "\"";
        }
    }
}

// Every string of a JSON value, recursively.
void collectStrings(const nlohmann::json& value, std::set<std::string>& strings)
{
    if (value.is_string()) {
        strings.insert(value.get<std::string>());
    } else if (value.is_structured()) {
        for (const auto& member : value) {
            collectStrings(member, strings);
        }
    }
}

// The recipes (and "aiAssetGroups", "sharedComponents", "knownApplications")
// whose entry in the recipe set holds each string.
std::map<std::string, std::set<std::string>> ownersOfTheRecipeTexts()
{
    std::map<std::string, std::set<std::string>> owners;
    auto document = parseJsonText(RuleResources::embedded().rulesetDocument);
    EXPECT_TRUE(document.has_value());
    if (!document) {
        return owners;
    }
    for (const auto& rule : (*document)["rules"]) {
        std::set<std::string> strings;
        collectStrings(rule, strings);
        for (const auto& text : strings) {
            owners[text].insert(rule["id"].get<std::string>());
        }
    }
    for (const char* part : {"aiAssetGroups", "sharedComponents", "knownApplications"}) {
        std::set<std::string> strings;
        collectStrings((*document)[part], strings);
        for (const auto& text : strings) {
            owners[text].insert(part);
        }
    }
    return owners;
}

TEST(WordingScanTest, everyRecipeTextNamesOnlyWhatLinuxHas)
{
    auto table = RuleTextTable::fromJsonText(RuleResources::embedded().rulesStrings);
    ASSERT_TRUE(table.has_value()) << table.error().description();
    ASSERT_GT(table->entries().size(), 100u);
    const auto owners = ownersOfTheRecipeTexts();
    for (const auto& [key, english] : table->entries()) {
        // A text that only recipes finding the other system's folders use
        // never shows on Linux.
        const auto found = owners.find(key);
        if (found != owners.end() &&
            std::ranges::all_of(found->second, korvane::testing::isAllowedRecipe)) {
            continue;
        }
        const std::string shown = table->localizedRuleText(key);
        EXPECT_EQ(refusedWordIn(shown), "") << "\"" << key << "\" shows as \"" << shown << "\"";
    }
}

// A recipe's id shows in the diagnostic report's findings and its JSON, and
// stays in the history of what was cleaned up: every recipe that can find
// something on Linux has an id in Linux words.
TEST(WordingScanTest, everyRecipeIdNamesOnlyWhatLinuxHas)
{
    auto store = RuleStore::bundled();
    ASSERT_TRUE(store.has_value());
    ASSERT_GT(store->rulesByID().size(), 50u);
    for (const auto& [id, rule] : store->rulesByID()) {
        if (!korvane::testing::isAllowedRecipe(id)) {
            EXPECT_EQ(refusedWordIn(id), "") << id;
        }
    }
}

// What lets an allowed recipe name the other system holds: every place it
// names is one of the other system's folders, so it finds nothing on Linux,
// and Demo Mode, which shows a Linux computer, measures none of them.
TEST(WordingScanTest, anAllowedRecipeFindsOnlyTheOtherSystemsFolders)
{
    auto document = parseJsonText(RuleResources::embedded().rulesetDocument);
    ASSERT_TRUE(document.has_value());
    std::set<std::string> seen;
    for (const auto& rule : (*document)["rules"]) {
        const std::string id = rule["id"].get<std::string>();
        if (!korvane::testing::isAllowedRecipe(id)) {
            continue;
        }
        seen.insert(id);
        ASSERT_FALSE(rule["paths"].empty()) << id;
        for (const auto& place : rule["paths"]) {
            EXPECT_TRUE(isOtherSystemsPlace(place.get<std::string>())) << id << ": " << place;
        }
        const auto& order = DemoScenario::recipeOrder();
        EXPECT_EQ(std::ranges::find(order, id), order.end()) << id << " is in Demo Mode";
    }
    for (const auto& group : (*document)["aiAssetGroups"]) {
        EXPECT_TRUE(group["pattern"].get<std::string>().starts_with("com_apple_MobileAsset_"))
            << group["pattern"];
    }
    seen.insert("aiAssetGroups");
    for (const auto& allowed : korvane::testing::allowedRecipes()) {
        EXPECT_TRUE(seen.contains(std::string(allowed.entry)))
            << allowed.entry << " is no recipe of the set";
    }
}

// The recovery guides as this computer makes them: every guide a recipe
// names, the fixed ones and the one of the system's own AI models, with this
// machine's facts.
TEST(WordingScanTest, everyRecoveryGuideNamesOnlyWhatLinuxHas)
{
    auto store = RuleStore::bundled();
    ASSERT_TRUE(store.has_value());
    std::set<std::string> guides;
    for (const auto& [id, rule] : store->rulesByID()) {
        if (rule.cleanup.guide && !korvane::testing::isAllowedRecipe(id)) {
            guides.insert(*rule.cleanup.guide);
        }
    }
    ASSERT_GT(guides.size(), 10u);
    const Date now = Date::fromSecondsSince1970(1'790'000'000);
    const SystemInfo system = SystemInfoReader{}.read();
    for (const std::string& id : guides) {
        const RecoveryGuide guide =
            id == RecoveryGuideGenerator::appleIntelligenceGuideID
                ? RecoveryGuideGenerator::appleIntelligenceGuide(RecoveryGuideContext::make(
                      system, system.isAppleSilicon.value_or(false), std::nullopt, std::nullopt, {},
                      AIAvailability::unknown(""), now))
                : RecoveryGuideGenerator::guide(id, now).value_or(RecoveryGuide{});
        ASSERT_EQ(guide.id, id) << "no guide " << id;
        for (const std::string& line : {guide.printableText(), guide.qrText()}) {
            EXPECT_EQ(refusedWordIn(line), "") << id << ":\n" << line;
        }
    }
}

// A wording keyed by a text no source or recipe has any more would silently
// stop applying when the design's text changes; one that drops or adds a
// placeholder would lose an inserted name or number.
TEST(WordingScanTest, everyWordingEntryMatchesADesignTextAndKeepsItsPlaceholders)
{
    std::set<std::string> designTexts;
    for (const auto& found : textsOfTheSources()) {
        designTexts.insert(found.source.text);
    }
    auto rules = RuleTextTable::fromJsonText(RuleResources::embedded().rulesStrings);
    ASSERT_TRUE(rules.has_value());
    const auto owners = ownersOfTheRecipeTexts();
    // The texts the checks above let name the other system.
    const auto allowed = [&](const std::string& table, const std::string& key) {
        if (table == "Localizable") {
            return korvane::testing::isAllowedDesignText(key);
        }
        const auto found = owners.find(key);
        return found != owners.end() &&
               std::ranges::all_of(found->second, korvane::testing::isAllowedRecipe);
    };

    auto json = parseJsonText(linuxWordingDocument());
    ASSERT_TRUE(json.has_value()) << json.error().description();
    ASSERT_EQ(json->size(), 2u) << "a Localizable and a Rules table, nothing else";
    for (const auto& [table, entries] : json->items()) {
        ASSERT_TRUE(table == "Localizable" || table == "Rules") << table;
        for (const auto& [key, value] : entries.items()) {
            SCOPED_TRACE(table + ": " + key);
            if (table == "Rules") {
                EXPECT_TRUE(rules->entries().contains(key)) << "no recipe has this text";
            } else {
                EXPECT_TRUE(designTexts.contains(key)) << "no source passes this text";
            }
            std::vector<std::string> forms;
            if (value.is_string()) {
                forms.push_back(value.get<std::string>());
            } else {
                for (const auto& [category, form] : value.items()) {
                    forms.push_back(form.get<std::string>());
                }
            }
            for (const auto& form : forms) {
                EXPECT_EQ(placeholders(form), placeholders(key)) << form;
                if (!allowed(table, key)) {
                    EXPECT_EQ(refusedWordIn(form), "") << form;
                }
            }
        }
    }
}

} // namespace
} // namespace korvane::wording_test
