/*
 * Writes application folders with Info.plist files in both encodings and checks the two tables
 * AppNameLookup builds from them, one keyed by identifier and one by name. The label tests then
 * send folder names through those tables, including names with prefixes that must be stripped or
 * refused. The last test drives the cache with a fake clock and a counting reader, so it needs no
 * folders.
 */
#include "inventory/AppNameLookup.h"

#include "testing/FakeClock.h"
#include "testing/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <variant>

namespace korvane::app_name_lookup_test {
namespace {

enum class Format { xml, binary };

using InfoValue = std::variant<std::string, std::uint64_t>;

// Writes `bundle`/Contents/Info.plist with `entries` in `format`.
void writeInfo(const testing::TempDir& dir, const std::string& bundle,
               std::initializer_list<std::pair<const char*, InfoValue>> entries, Format format)
{
    plist_t root = plist_new_dict();
    for (const auto& [key, value] : entries) {
        // The dictionary takes over the new value, so freeing the root at the end releases
        // everything.
        plist_dict_set_item(root, key,
                            std::holds_alternative<std::string>(value)
                                ? plist_new_string(std::get<std::string>(value).c_str())
                                : plist_new_uint(std::get<std::uint64_t>(value)));
    }
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (format == Format::xml) {
        plist_to_xml(root, &bytes, &length);
    } else {
        plist_to_bin(root, &bytes, &length);
    }
    // The length is passed along because a binary property list can contain NUL bytes, at which a
    // plain C string would end.
    dir.writeFile(bundle + "/Contents/Info.plist", std::string(bytes, length));
    std::free(bytes);
    plist_free(root);
}

// Two application folders, with Info.plist files in both encodings:
//
//   Applications/Preview.app        binary; identifier, name and display name
//   Applications/Slack.app          XML; no display name, executable SlackHelper
//   Applications/Notes.app          XML; its identifier is "slackhelper"
//   Applications/Old/Editor.app     com.example.editor, named "Editor Old"
//   Applications/Utilities/Nameless.app   only an identifier
//   Applications/WrongType.app      CFBundleName is a number
//   Applications/Broken.app         Info.plist is not a property list
//   Applications/List.app           Info.plist holds an array
//   Applications/Bare.app           no Info.plist
//   home/Applications/Editor.app    com.example.editor again, named "Editor New"
AppNameLookup fixtureLookup(const testing::TempDir& dir)
{
    writeInfo(dir, "Applications/Preview.app",
              {{"CFBundleIdentifier", "com.apple.Preview"},
               {"CFBundleName", "Preview"},
               {"CFBundleDisplayName", "Preview"},
               {"CFBundleExecutable", "Preview"}},
              Format::binary);
    writeInfo(dir, "Applications/Slack.app",
              {{"CFBundleIdentifier", "com.tinyspeck.slackmacgap"},
               {"CFBundleName", "Slack"},
               {"CFBundleExecutable", "SlackHelper"}},
              Format::xml);
    writeInfo(dir, "Applications/Notes.app",
              {{"CFBundleIdentifier", "slackhelper"}, {"CFBundleName", "Notes"}}, Format::xml);
    writeInfo(dir, "Applications/Old/Editor.app",
              {{"CFBundleIdentifier", "com.example.editor"}, {"CFBundleName", "Editor Old"}},
              Format::binary);
    writeInfo(dir, "Applications/Utilities/Nameless.app",
              {{"CFBundleIdentifier", "org.example.nameless"}}, Format::binary);
    // A number where text is expected must not cost the whole application: its identifier still
    // counts, and the name falls back to the folder's, WrongType.
    writeInfo(dir, "Applications/WrongType.app",
              {{"CFBundleIdentifier", "org.example.wrongtype"}, {"CFBundleName", std::uint64_t{7}}},
              Format::xml);
    dir.writeFile("Applications/Broken.app/Contents/Info.plist", "<plist><dict><key>");
    dir.writeFile("Applications/List.app/Contents/Info.plist",
                  "<plist><array><string>x</string></array></plist>");
    dir.makeFolder("Applications/Bare.app/Contents");
    writeInfo(dir, "home/Applications/Editor.app",
              {{"CFBundleIdentifier", "com.example.editor"}, {"CFBundleName", "Editor New"}},
              Format::xml);
    // Utilities lies inside Applications and is also given as a folder of its own. The home folder
    // comes last, which matters for the two Editor.app bundles sharing an identifier and a folder
    // name.
    return AppNameLookup::applicationsIn({(dir / "Applications").string(),
                                          (dir / "Applications/Utilities").string(),
                                          (dir / "home/Applications").string()});
}

TEST(AppNameLookupTest, readsNamesAndAliasesFromXmlAndBinaryInfoFiles)
{
    testing::TempDir dir;
    const AppNameLookup lookup = fixtureLookup(dir);
    // Keys are in lower case, so com.apple.Preview is found under com.apple.preview. Broken, List
    // and Bare supply no identifier and are absent from both tables.
    const std::map<std::string, std::string> identifiers{
        {"com.apple.preview", "Preview"},
        {"com.tinyspeck.slackmacgap", "Slack"},
        {"slackhelper", "Notes"},
        // The later path supplies the name of a shared identifier.
        {"com.example.editor", "Editor New"},
        {"org.example.nameless", "Nameless"},
        {"org.example.wrongtype", "WrongType"},
    };
    EXPECT_EQ(lookup.byIdentifier, identifiers);
    // One application can have several aliases: its name, its folder's name and its executable.
    // Slack.app gives "slack" and, through SlackHelper, "slackhelper". Both Editor.app folders
    // claim "editor", and the one under Applications/Old wins it, the opposite of the rule for
    // identifiers.
    const std::map<std::string, std::string> names{
        {"preview", "Preview"},
        {"slack", "Slack"},
        {"slackhelper", "Slack"},
        {"notes", "Notes"},
        // The earlier path keeps a shared alias.
        {"editor old", "Editor Old"},
        {"editor", "Editor Old"},
        {"editor new", "Editor New"},
        {"nameless", "Nameless"},
        {"wrongtype", "WrongType"},
    };
    EXPECT_EQ(lookup.byName, names);
}

TEST(AppNameLookupTest, labelsFolderNamesByIdentifierPrefixAndName)
{
    testing::TempDir dir;
    const AppNameLookup lookup = fixtureLookup(dir);
    // A prefix is stripped only if it is exactly ten capitals or digits and a dot: ABCDE12345
    // passes, while nine or eleven characters or a small "e" do not. "group." may follow it or
    // stand alone. What remains is looked up as an identifier only. No label is given when it
    // would merely repeat the folder's name.
    const struct {
        const char* folder;
        std::optional<std::string> expected;
    } cases[] = {
        {"com.apple.Preview", "Preview"},
        {"COM.APPLE.PREVIEW", "Preview"},
        {"ABCDE12345.com.tinyspeck.slackmacgap", "Slack"},
        {"ABCDe12345.com.tinyspeck.slackmacgap", std::nullopt},
        {"ABCDE1234.com.tinyspeck.slackmacgap", std::nullopt},
        {"ABCDE123456.com.tinyspeck.slackmacgap", std::nullopt},
        {"group.com.tinyspeck.slackmacgap", "Slack"},
        {"ABCDE12345.group.com.tinyspeck.slackmacgap", "Slack"},
        {"ABCDE12345.Slack", std::nullopt}, // names are never tried on a shortened name
        {"group.slack", std::nullopt},
        {"slack", "Slack"},
        {"Slack", std::nullopt},  // already the display name
        {"SLACKHELPER", "Notes"}, // an identifier beats a name
        {"editor", "Editor Old"},
        {"com.example.editor", "Editor New"},
        {"org.example.nameless", "Nameless"},
        {"Nameless", std::nullopt},
        {"org.example.wrongtype", "WrongType"},
        {"Broken", std::nullopt},
        {"List", std::nullopt},
        {"Bare", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe.com.apple.Preview", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(lookup.label(c.folder), c.expected);
    }
}

TEST(AppNameLookupTest, theCacheReadsAgainOnlyOnceADayHasPassedSinceTheLastRead)
{
    auto clock = std::make_shared<testing::FakeClock>();
    int reads = 0;
    // The reader numbers its answers, so "App 1" or "App 2" tells which read is being served, and
    // the counter shows that no further read took place.
    AppNameLookup::Cache cache(clock, [&] {
        ++reads;
        // Reading takes a while; the day counts from when it ended.
        clock->advance(100);
        return AppNameLookup{{{"id", "App " + std::to_string(reads)}}, {}};
    });

    EXPECT_EQ(cache.current()->byIdentifier.at("id"), "App 1");
    // The first read ended at 100 seconds, so its age is now 86,399, one second short of a day.
    // Counted from the start of the read it would be 86,499 and already stale. The single second
    // added next makes it exactly a day, which triggers the second read.
    clock->advance(86'399);
    EXPECT_EQ(cache.current()->byIdentifier.at("id"), "App 1");
    clock->advance(1);
    EXPECT_EQ(cache.current()->byIdentifier.at("id"), "App 2");
    EXPECT_EQ(reads, 2);
    // A clock set back finds the lookup fresh.
    clock->advance(-1'000'000);
    EXPECT_EQ(cache.current()->byIdentifier.at("id"), "App 2");
    EXPECT_EQ(reads, 2);
}

} // namespace
} // namespace korvane::app_name_lookup_test
