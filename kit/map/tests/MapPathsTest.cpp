#include "map/MapPaths.h"

#include "records/FolderSizes.h"
#include "support/PathNesting.h"

#include <gtest/gtest.h>

namespace korvane::map_paths_test {
namespace {

TEST(MapPathsTest, packagesAreKnownByTheirLowercasedExtension)
{
    struct Case {
        const char* path;
        bool package;
    };
    const Case cases[] = {
        {"Pictures/Holiday.PhotosLibrary", true},
        {"Music/Music Library.musiclibrary", true},
        {"Applications/Tool.app", true},
        {"Movies/Project.fcpbundle", true},
        {"Pictures/app", false},
        {"Pictures/Holiday.PhotosLibrary/Masters", false},
        {"Documents/archive.app.zip", false},
        {"Documents/.app", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MapPaths::isPackagePath(c.path), c.package);
    }
}

TEST(MapPathsTest, pathsLeadToRecipePlacesComponentByComponent)
{
    const std::vector<std::vector<std::string>> patterns{{"Library", "Caches", "*"},
                                                         {"Movies", "Exports"}};
    struct Case {
        const char* path;
        bool leads;
    };
    const Case cases[] = {
        {"Library", true},
        {"Library/Caches", true},
        {"Library/Caches/com.example", true},
        {"Library/Caches/com.example/deeper", false}, // longer than every pattern
        {"Library/Logs", false},
        {"Movies", true},
        {"Movies//Exports", true},
        {"Movies/Exports/2024", false},
        {"LibraryOld", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MapPaths::leadsToTopFolder(c.path, patterns), c.leads);
    }
    EXPECT_FALSE(MapPaths::leadsToTopFolder("Movies", {}));
}

TEST(MapPathsTest, titlesAndPathRelations)
{
    EXPECT_EQ(MapPaths::folderTitle("Documents"),
              FolderSizes::displayName("Documents", std::nullopt));
    EXPECT_EQ(MapPaths::folderTitle("Documents/Taxes/2023"), "2023");
    EXPECT_EQ(MapPaths::normalized("/Movies//Edits/"), "Movies/Edits");
    EXPECT_TRUE(isAtOrBelow("Movies/Edits", "Movies"));
    EXPECT_TRUE(isAtOrBelow("Movies", "Movies"));
    EXPECT_FALSE(isAtOrBelow("Movie", "Movies"));
    EXPECT_FALSE(isBelow("MoviesOld/a", "Movies"));
    EXPECT_FALSE(isBelow("Movies", "Movies"));
}

} // namespace
} // namespace korvane::map_paths_test
