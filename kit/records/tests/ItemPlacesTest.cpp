#include "records/ItemPlaces.h"

#include <gtest/gtest.h>

namespace korvane::item_places_test {
namespace {

FindingItem item(std::string url, std::int64_t bytes,
                 MeasurementStatus status = MeasurementStatus::measured)
{
    return FindingItem::make(std::move(url), std::nullopt, bytes, bytes, std::nullopt, std::nullopt,
                             std::nullopt, status, true, std::nullopt);
}

TEST(ItemPlacesTest, keepsTheHomesItemsByTheirRelativePaths)
{
    const std::vector<FindingItem> items{
        item("/home/ann/.thunderbird/x.default/Mail", 700),
        item("/home/ann/.thunderbird/x.default/ImapMail", 300),
        item("/home/ann/.cache/pip/", 50),         // a trailing "/"
        item("/home/ann/.cache/pip", 25),          // the same place again
        item("/home/anne/other", 10),              // another home beside it
        item("/var/cache/apt/archives/a.deb", 90), // outside the home
        item("/home/ann", 5),                      // the home itself
        item("/home/ann/denied", 0, MeasurementStatus::accessDenied),
        item("/home/ann/empty", 0),
    };
    const ItemPlaces places = ItemPlaces::of(items, "/home/ann/");
    EXPECT_EQ(places.bytes(), (ItemPlaces::Bytes{{".cache/pip", 75},
                                                 {".thunderbird/x.default/ImapMail", 300},
                                                 {".thunderbird/x.default/Mail", 700}}));
    const std::pair<const char*, std::optional<std::int64_t>> inside[] = {
        {".thunderbird", 1000},
        {".thunderbird/x.default", 1000},
        {".thunderbird/x.default/Mail", 700},
        {".thunderbird/x.default/Mail/Inbox", std::nullopt}, // stored whole above it
        {".thunder", 0},                                     // a prefix of a name is not a folder
        {".cache", 75},
        {"Documents", 0},
    };
    for (const auto& [folder, bytes] : inside) {
        EXPECT_EQ(places.bytesIn(folder), bytes) << folder;
    }
    EXPECT_EQ(ItemPlaces::of(items, "/").bytes().at("var/cache/apt/archives/a.deb"), 90);
}

// A recipe with thousands of items keeps a bounded record: the deepest
// paths are cut to their folders, which keeps every folder above exact.
TEST(ItemPlacesTest, manyItemsAreKeptByTheFoldersHoldingThem)
{
    std::vector<FindingItem> items;
    for (int i = 0; i < 3000; ++i) {
        items.push_back(
            item("/h/.cache/thumbnails/" + std::to_string(i % 3) + "/" + std::to_string(i) + ".png",
                 4096));
    }
    items.push_back(item("/h/.cache/fontconfig", 1000));
    const ItemPlaces places = ItemPlaces::of(items, "/h");
    EXPECT_EQ(places.bytes(), (ItemPlaces::Bytes{{".cache/fontconfig", 1000},
                                                 {".cache/thumbnails/0", 1000 * 4096},
                                                 {".cache/thumbnails/1", 1000 * 4096},
                                                 {".cache/thumbnails/2", 1000 * 4096}}));
    EXPECT_EQ(places.bytesIn(".cache"), 3000 * 4096 + 1000);
    EXPECT_EQ(places.bytesIn(".cache/thumbnails/1/5.png"), std::nullopt);

    // More top folders than the limit: kept at one component each.
    items.clear();
    for (std::size_t i = 0; i < ItemPlaces::entryLimit + 1; ++i) {
        items.push_back(item("/h/f" + std::to_string(i) + "/a/b", 1));
    }
    const ItemPlaces wide = ItemPlaces::of(items, "/h");
    EXPECT_EQ(wide.bytes().size(), ItemPlaces::entryLimit + 1);
    EXPECT_EQ(wide.bytes().at("f0"), 1);
}

// The folder sizer measures each application data root as a part of its
// own, and the folder around it without it: a cut stops at the root, so what
// lies in ~/.local/share is never stored under ~/.local, nor what lies in a
// Library part under Library, even where more top folders than the limit
// keep the record above it.
TEST(ItemPlacesTest, aCutNeverGoesAboveAnAppDataRoot)
{
    constexpr std::int64_t count = ItemPlaces::entryLimit;
    std::vector<FindingItem> items;
    for (std::size_t i = 0; i < ItemPlaces::entryLimit; ++i) {
        items.push_back(item("/h/.local/share/app" + std::to_string(i) + "/cache/blob", 3));
        items.push_back(item("/h/Library/Caches/app" + std::to_string(i), 5));
        items.push_back(item("/h/f" + std::to_string(i) + "/a", 1));
    }
    items.push_back(item("/h/.local/lib/python3/site", 7));
    items.push_back(item("/h/.local/bin/tool", 11));
    const ItemPlaces places = ItemPlaces::of(items, "/h");
    ItemPlaces::Bytes expected{{".local/bin", 11},
                               {".local/lib", 7},
                               {".local/share", 3 * count},
                               {"Library/Caches", 5 * count}};
    for (std::size_t i = 0; i < ItemPlaces::entryLimit; ++i) {
        expected.emplace("f" + std::to_string(i), 1);
    }
    EXPECT_EQ(places.bytes(), expected);
    const std::pair<const char*, std::optional<std::int64_t>> inside[] = {
        {".local/share", 3 * count},
        {".local/state", 0},
        {".local", 3 * count + 18},
        {"Library/Caches", 5 * count},
        {"Library/Application Support", 0},
        {".local/share/app1", std::nullopt},
        {"f1/a", std::nullopt},
    };
    for (const auto& [folder, bytes] : inside) {
        EXPECT_EQ(places.bytesIn(folder), bytes) << folder;
    }
}

} // namespace
} // namespace korvane::item_places_test
