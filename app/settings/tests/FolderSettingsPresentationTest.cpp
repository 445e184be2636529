#include "settings/FolderSettingsPresentation.h"

#include "text/ByteFormat.h"

#include <gtest/gtest.h>

namespace korvane::app::folder_settings_presentation_test {
namespace {

using namespace FolderSettingsPresentation;

FolderSizes sizes(std::map<std::string, std::int64_t> bytes, std::vector<std::string> unreadable,
                  std::map<std::string, std::string> labels = {})
{
    FolderSizes value;
    value.bytes = std::move(bytes);
    value.unreadable = std::move(unreadable);
    if (!labels.empty())
        value.labels = std::move(labels);
    return value;
}

TEST(FolderSettingsPresentationTest, namesAndPlaces)
{
    const auto labelled = sizes({}, {},
                                {{"Library/Application Support/Foo", "Foo App"},
                                 {"Library/Containers/com.example.app", "Example"}});
    struct Case {
        std::string path;
        std::optional<FolderSizes> sizes;
        std::string name;
        std::string place;
    };
    const Case cases[] = {
        {"Movies", std::nullopt, "Movies", "In your home folder"},
        {"Pictures/Work", std::nullopt, "Work", "In Pictures"},
        {"Projects/App/Build", std::nullopt, "Build", "In Projects \u203A App"},
        {"Library/Application Support/Foo", labelled, "Foo App",
         "In Library \u203A Application Support"},
        {"Library/Application Support/Foo", std::nullopt, "Foo",
         "In Library \u203A Application Support"},
        {"Library/Containers/com.example.app/Data/Documents", labelled, "Documents",
         "In Containers \u203A Example \u203A Data"},
        {"Library/Group Containers/group.x/Shared", sizes({}, {}), "Shared",
         "In Group Containers \u203A group.x"},
        {"Library/Caches/Foo", labelled, "Foo", "In Library \u203A Caches"},
        {"//Pictures//Work/", std::nullopt, "Work", "In Pictures"},
        {"", std::nullopt, "", "In your home folder"},
    };
    for (const Case& c : cases) {
        const Row r = row(c.path, c.sizes);
        EXPECT_EQ(r.id, c.path);
        EXPECT_EQ(r.name, c.name) << c.path;
        EXPECT_EQ(r.place, c.place) << c.path;
    }
}

TEST(FolderSettingsPresentationTest, sizesAndAccessNotes)
{
    const auto latest = sizes({{"Pictures/Work", 2'000'000'000}, {"Desktop/Measured", 5'000}},
                              {"Desktop", "Downloads", "Music", "Documents/Taxes"});
    struct Case {
        std::string path;
        std::string size;
    };
    const Case cases[] = {
        {"Pictures/Work", ByteFormat::string(2'000'000'000)},
        {"Desktop/Projects", "Your file permissions don't let Korvane read it"},
        {"Documents/Taxes/2025", "Your file permissions don't let Korvane read it"},
        {"Downloads/Installers", "Your file permissions don't let Korvane read it"},
        {"Music/Logic", "Your file permissions don't let Korvane read it"},
        {"Desktop/Measured", ByteFormat::string(5'000)}, // a size wins over the note
        {"Desktop2", "Measured at the next scan"},       // shares only a prefix
        {"Documents/Other", "Measured at the next scan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row(c.path, latest).size, c.size) << c.path;
    EXPECT_EQ(accessNote("Desktop/Projects", std::nullopt), std::nullopt);
    EXPECT_EQ(row("Desktop/Projects", std::nullopt).size, "Measured at the next scan");
}

TEST(FolderSettingsPresentationTest, rowsKeepTheListOrder)
{
    const auto list = rows({"Pictures/Work", "Movies", "Code"}, std::nullopt);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "Pictures/Work");
    EXPECT_EQ(list[2].name, "Code");
    EXPECT_TRUE(rows({}, std::nullopt).empty());
}

TEST(FolderSettingsPresentationTest, spokenLabelLowerCasesThePlaceExceptInGermanAndJapanese)
{
    const Row r{"Pictures/Work", "Work", "In Pictures", "2 GB"};
    EXPECT_EQ(r.accessibilityLabel("en"), "Work, in Pictures, 2 GB");
    EXPECT_EQ(r.accessibilityLabel("de"), "Work, In Pictures, 2 GB");
    EXPECT_EQ(r.accessibilityLabel("ja"), "Work, In Pictures, 2 GB");
    const Row accented{"x", "x", "\u00C0 la maison", "1 GB"};
    EXPECT_EQ(accented.accessibilityLabel("fr"), "x, \u00E0 la maison, 1 GB");
}

} // namespace
} // namespace korvane::app::folder_settings_presentation_test
