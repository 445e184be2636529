// Every text the programs show, in its Linux wording, names only what a Linux
// computer has: no "Mac" for the computer, no "macOS" (nor its release names)
// for the system, no "Finder", "System Settings" or "Apple menu", no "Full
// Disk Access" grant, since file permissions alone decide what a Linux program
// may read, and no facility the Linux build stands in for under the other
// system's name: the search index, not "Spotlight"; backup snapshots, not
// "Time Machine"; local AI models, not "Apple Intelligence". The texts are
// read from the sources of the kit, the application and the helper (each
// literal passed to a text function) and from the recipe set's strings table;
// later work cannot add a text that fails.

#include "SourceTexts.h"

#include "recipes/RuleResources.h"
#include "recipes/RuleTextTable.h"
#include "support/LinuxWording.h"
#include "support/Localized.h"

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

// Words a Linux user does not have. "Mac" and "macOS" as words (also "Mac's",
// "Macs" and "macOS's"), the system's release names and its privacy grant,
// case-sensitive, so "machine", "Machine" and a lower-case "macos" inside a
// name are not hits; and the Command key's sign, which no Linux keyboard has.
const std::regex& forbiddenWords()
{
    static const std::regex words(
        R"(\bMacs?\b|\bmacOS\b|\bFinder\b|System Settings|Apple menu|Full Disk Access|)"
        R"(\bSpotlight\b|Time Machine|Apple Intelligence|)"
        R"(\b(Big Sur|Monterey|Ventura|Sonoma|Sequoia|Tahoe)\b|)"
        "\u2318");
    return words;
}

// Names of facilities that have no Linux counterpart stay where they name
// that facility, since the screens report it absent under its own name. They
// are taken out before the check, so a text naming one is judged by its other
// words.
constexpr std::string_view allowedFacilityNames[] = {
    "iCloud",
};

// The first forbidden word left in `text`, or empty.
std::string forbiddenWordIn(std::string text)
{
    for (std::string_view name : allowedFacilityNames) {
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            text.replace(at, name.size(), " ");
        }
    }
    std::smatch match;
    return std::regex_search(text, match, forbiddenWords()) ? match.str() : std::string();
}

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
        {"Choose Apple menu \u25B8 Restart.", "Apple menu"},
        {"Time Machine keeps snapshots on your Mac", "Time Machine"},
        {"Time Machine snapshots", "Time Machine"},
        {"Backup snapshots", ""},
        {"The Spotlight search index", "Spotlight"},
        {"The search index", ""},
        {"Spotlights and floodlights", ""},
        {"Apple Intelligence models that macOS downloads", "Apple Intelligence"},
        {"Local AI models", ""},
        {"Files in iCloud Drive stay in iCloud", ""},
        {"iCloud Drive on your Mac", "Mac"},
        {"Moves it out of macOS's asset folder", "macOS"},
        {"Korvane can't check this setting on macOS 15.1", "macOS"},
        {"Apple Intelligence isn't available before Sequoia 15.1.", "Apple Intelligence"},
        {"Needs Big Sur or later", "Big Sur"},
        {"Local AI models that the system downloads", ""},
        {"Their size needs Full Disk Access.", "Full Disk Access"},
        {"Local AI models need Full Disk Access", "Full Disk Access"},
        {"Your file permissions don't let Korvane read the full disk", ""},
        {"Reads ~/Library/Caches/com.apple.macos.update", ""},
        {"An emacOS-like name", ""},
        {"A virtual machine grew", ""},
        {"Show in Files", ""},
        {"Open Settings \u25B8 Notifications", ""},
        {"You can also press \u2318+ and \u2318\u2212.", "\u2318"},
        {"You can also press Ctrl++ and Ctrl+\u2212.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(forbiddenWordIn(c.text), c.found);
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
        for (const auto& shown : shownForms(found.source.text)) {
            EXPECT_EQ(forbiddenWordIn(shown), "")
                << found.place << ": \"" << found.source.text << "\" shows as \"" << shown
                << "\"";
        }
    }
}

TEST(WordingScanTest, everyRecipeTextNamesOnlyWhatLinuxHas)
{
    auto table = RuleTextTable::fromJsonText(RuleResources::embedded().rulesStrings);
    ASSERT_TRUE(table.has_value()) << table.error().description();
    ASSERT_GT(table->entries().size(), 100u);
    for (const auto& [key, english] : table->entries()) {
        const std::string shown = table->localizedRuleText(key);
        EXPECT_EQ(forbiddenWordIn(shown), "") << "\"" << key << "\" shows as \"" << shown << "\"";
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
                EXPECT_EQ(forbiddenWordIn(form), "") << form;
            }
        }
    }
}

} // namespace
} // namespace korvane::wording_test
