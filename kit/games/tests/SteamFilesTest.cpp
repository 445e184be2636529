#include "games/SteamFiles.h"

#include <gtest/gtest.h>

namespace korvane::SteamFiles::steam_files_test {
namespace {

std::string manifest(std::string appID, std::string name, std::string installdir,
                     std::string extra = {})
{
    return "\"AppState\"\n{\n\t\"appid\" \"" + appID + "\"\n\t\"name\" \"" + name +
           "\"\n\t\"installdir\" \"" + installdir + "\"\n" + extra + "}\n";
}

TEST(SteamFilesTest, readsAManifestWithItsOptionalValues)
{
    const auto read = readManifest(manifest("730", "Counter", "Counter",
                                            "\"SizeOnDisk\" \"+42\"\n\"StateFlags\" \"6\"\n"
                                            "\"LastUpdated\" \"1700000000\"\n"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->appID, "730");
    EXPECT_EQ(read->name, "Counter");
    EXPECT_EQ(read->installFolder, "Counter");
    EXPECT_EQ(read->manifestBytes, 42);
    EXPECT_TRUE(read->needsUpdate());
    EXPECT_EQ(read->lastUpdated, Date::fromSecondsSince1970(1'700'000'000));

    const std::string lower = "appstate { appid x name n installdir d sizeondisk -5 statef 1 }";
    const std::string upper = "APPSTATE { APPID x NAME n INSTALLDIR d SIZEONDISK -5 }";
    EXPECT_EQ(readManifest(lower), readManifest(upper));
    EXPECT_EQ(readManifest(upper)->manifestBytes, std::nullopt) << "a negative size is no size";
    EXPECT_EQ(readManifest(upper)->stateFlags, 0);
}

TEST(SteamFilesTest, optionalValuesThatAreNotNumbersAreLeftOut)
{
    struct Case {
        const char* name;
        std::string extra;
        std::optional<std::int64_t> bytes;
        std::int64_t flags;
        bool dated;
    };
    const Case cases[] = {
        {"trailing space", "SizeOnDisk \"12 \"\n", std::nullopt, 0, false},
        {"decimal point", "SizeOnDisk 1.5\n", std::nullopt, 0, false},
        {"empty", "SizeOnDisk \"\"\n", std::nullopt, 0, false},
        {"overflow", "SizeOnDisk 9223372036854775808\n", std::nullopt, 0, false},
        {"largest", "SizeOnDisk 9223372036854775807\n", INT64_MAX, 0, false},
        {"zero", "SizeOnDisk 0\n", 0, 0, false},
        {"negative", "SizeOnDisk -1\n", std::nullopt, 0, false},
        {"most negative", "SizeOnDisk -9223372036854775808\n", std::nullopt, 0, false},
        {"flags 4", "StateFlags 4\n", std::nullopt, 4, false},
        {"flags junk", "StateFlags four\n", std::nullopt, 0, false},
        {"leading space date", "LastUpdated \" 1700000000\"\n", std::nullopt, 0, false},
        {"fraction date", "LastUpdated 1.7e9\n", std::nullopt, 0, true},
        {"infinite date", "LastUpdated inf\n", std::nullopt, 0, false},
        {"absurd date", "LastUpdated 1e300\n", std::nullopt, 0, false},
        {"negative date", "LastUpdated -5\n", std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readManifest(manifest("1", "n", "d", c.extra));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->manifestBytes, c.bytes);
        EXPECT_EQ(read->stateFlags, c.flags);
        EXPECT_EQ(read->lastUpdated.has_value(), c.dated);
    }
}

TEST(SteamFilesTest, aManifestWithoutItsRequiredValuesIsNoManifest)
{
    for (const char* installdir : {"..", ".", "a/b", ""}) {
        SCOPED_TRACE(installdir);
        EXPECT_EQ(readManifest(manifest("1", "n", installdir)), std::nullopt);
    }
    EXPECT_EQ(readManifest(manifest("", "n", "d")), std::nullopt);
    EXPECT_EQ(readManifest(manifest("1", "", "d")), std::nullopt);
    EXPECT_EQ(readManifest("AppState v"), std::nullopt);
    EXPECT_EQ(readManifest("AppState v AppState { appid 1 name n installdir d }"), std::nullopt)
        << "the first AppState decides";
    EXPECT_EQ(readManifest("AppState { appid 1 name n installdir d } AppState { appid 2 }")->appID,
              "1");
    EXPECT_EQ(readManifest("not a manifest {"), std::nullopt);
}

// A NUL ends a name for every system call: "common/<NUL>" would name the
// folder that holds every game, and "/<NUL>" the root folder.
TEST(SteamFilesTest, aNameOrPathHoldingANulIsRefused)
{
    using namespace std::string_literals;
    EXPECT_EQ(readManifest("\"AppState\"{\"appid\"\"0\"\"name\"\"C\"\"installdir\"\"\0\"}"s),
              std::nullopt);
    EXPECT_EQ(readManifest(manifest("1", "n", "d\0x"s)), std::nullopt);
    EXPECT_EQ(readManifest(manifest("1\0"s, "n", "d")), std::nullopt);
    EXPECT_EQ(readManifest(manifest("1", "n\0"s, "d")), std::nullopt);
    EXPECT_TRUE(readLibraries("\"libraryfolders\"{\"1\"\"/\0\"}"s).empty());
    EXPECT_TRUE(readLibraries("libraryfolders { 0 { path \"/games\0\" } }"s).empty());
    EXPECT_TRUE(readLibraries("libraryfolders { 0 { path /g apps { \"7\0\" 1 } } }"s).empty());
}

// A library is a folder Steam made: never the root, and named by its own
// path, without "." or ".." that could lead anywhere else.
TEST(SteamFilesTest, aLibraryPathThatCannotNameALibraryIsPassedOver)
{
    for (const std::string path :
         {"/", "//", "/a/../..", "/a/..", "/..", "/a/./b", "/./a", "/a/."}) {
        SCOPED_TRACE(path);
        const std::string listed =
            "libraryfolders { 0 { path \"" + path + "\" } 1 \"" + path + "\" 2 { path /games } }";
        EXPECT_EQ(readLibraries(listed), (std::vector<Library>{{"/games", {}}}));
    }
    EXPECT_EQ(readLibraries("libraryfolders { 0 { path /a/b../..c/ } }"),
              (std::vector<Library>{{"/a/b../..c/", {}}}));
}

TEST(SteamFilesTest, readsLibrariesOfBothFormsAndSkipsTheRest)
{
    const std::string text = R"("libraryfolders"
{
    "contentstatsid" "123"
    "0" { "path" "/home/a/.local/share/Steam" "apps" { "228980" "1" "730" "2" } }
    "1" "/media/Games/SteamLibrary"
    "2" "~/relative"
    "3" { "Path" "/capital" }
    "4" { "path" "relative" }
    "5" { "path" "/no/apps" "apps" "none" }
})";
    const std::vector<Library> expected{
        {"/home/a/.local/share/Steam", {"228980", "730"}},
        {"/media/Games/SteamLibrary", {}},
        {"/no/apps", {}},
    };
    EXPECT_EQ(readLibraries(text), expected);
    EXPECT_TRUE(readLibraries("libraryfolders value").empty());
    EXPECT_TRUE(readLibraries("{").empty());
    EXPECT_TRUE(isUnderVolumes("/Volumes/Games/x"));
    EXPECT_FALSE(isUnderVolumes("/VolumesX/Games"));
}

} // namespace
} // namespace korvane::SteamFiles::steam_files_test
