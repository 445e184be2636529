#include "timeline/ContributorTitle.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::contributor_title_test {
namespace {

using namespace korvane::testing;

ClassificationRule owned(std::string id, std::string title, std::string ownerName,
                         StorageOwner::Kind kind)
{
    ClassificationRule value = rule(std::move(id), StorageCategory::developer);
    value.title = std::move(title);
    value.owner.name = std::move(ownerName);
    value.owner.kind = kind;
    return value;
}

TEST(ContributorTitleTest, anAppsRecipeNamesTheAppUnlessItsTitleDoes)
{
    using Kind = StorageOwner::Kind;
    const std::vector<ClassificationRule> rules{
        owned("runtimes", "Simulator runtimes", "Xcode", Kind::developerTool),
        owned("caches", "Xcode caches", "Xcode", Kind::developerTool),
        owned("lowerName", "XCODE archives", "Xcode", Kind::developerTool),
        owned("twoWords", "Library caches", "Visual Studio Code", Kind::application),
        owned("brand", "Docker images", "OrbStack", Kind::application),
        owned("acronym", "VM disks", "UTM", Kind::application),
        owned("system", "Swap files", "macOS", Kind::system),
        owned("unknownOwner", "Leftovers", "Someone", Kind::unknown),
    };
    const TimelineEngine engine(rules);
    struct Case {
        const char* id;
        const char* title;
    };
    const Case cases[] = {
        {"runtimes", "Xcode simulator runtimes"},
        {"caches", "Xcode caches"},
        {"lowerName", "XCODE archives"},
        {"twoWords", "Visual Studio Code library caches"},
        // A brand name is lowered after another name all the same.
        {"brand", "OrbStack docker images"},
        {"acronym", "UTM VM disks"},
        {"system", "Swap files"},
        {"unknownOwner", "Leftovers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(contributorTitle(engine, c.id, nullptr), c.title);
    }
}

TEST(ContributorTitleTest, unknownRecipesFallBackToTheMeasurementThenTheID)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{});
    const StorageSnapshot latest =
        snapshot(start, 500 * GB, {measurement("gone", StorageCategory::logs, GB)});
    EXPECT_EQ(contributorTitle(engine, "gone", &latest), "Owner of gone");
    EXPECT_EQ(contributorTitle(engine, "gone", nullptr), "gone");
    EXPECT_EQ(contributorTitle(engine, "other", &latest), "other");
}

TEST(ContributorTitleTest, loweringAfterAName)
{
    struct Case {
        const char* title;
        const char* language;
        const char* lowered;
    };
    const Case cases[] = {
        {"Simulator runtimes", "en", "simulator runtimes"},
        {"Xcode caches", "en", "xcode caches"},
        {"macOS installers", "en", "macOS installers"},
        {"iCloud Drive", "en", "iCloud Drive"},
        {"VM disks", "en", "VM disks"},
        {"Ümlaut data", "en", "ümlaut data"},
        {"", "en", ""},
        {" Leading blank", "en", " Leading blank"},
        {"Simulator runtimes", "de", "Simulator runtimes"},
        {"Simulator runtimes", "ja", "Simulator runtimes"},
        {"Simulator runtimes", "fr", "simulator runtimes"},
        {"\xff broken", "en", "\xff broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(lowercasedAfterName(c.title, c.language), c.lowered);
    }
}

} // namespace
} // namespace korvane::contributor_title_test
