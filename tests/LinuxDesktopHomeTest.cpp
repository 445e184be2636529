// A Linux desktop home scanned with the bundled recipes: what its tools,
// package managers and daemons keep is named by its own recipe, and nothing a
// package manager or a daemon owns, nor a download still being written, is
// offered for the Trash.

#include "FixtureHome.h"

#include "cleanup/PlanItem.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::linux_desktop_home_test {
namespace {

namespace fs = std::filesystem;
using testing::FixtureHome;

bool isAtOrBelow(const std::string& path, const std::string& folder)
{
    return path == folder || path.starts_with(folder + "/");
}

// Every Trash target the plan offers, with whether its item is selected.
struct Offer {
    std::string ruleID;
    std::string url;
    bool selected = false;
};

std::vector<Offer> trashOffers(const CleanupPlan& plan)
{
    std::vector<Offer> offers;
    for (const PlanItem& item : plan.items) {
        if (item.kind != PlanItem::Kind::automatic) {
            continue;
        }
        for (const FindingItem& target : item.action.targets) {
            offers.push_back({item.action.rule.id, target.url, item.isSelectedByDefault});
        }
    }
    return offers;
}

std::string steamManifest(const std::string& appID, const std::string& stateFlags)
{
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appID + "\"\n\t\"name\"\t\t\"Game " + appID +
           "\"\n\t\"installdir\"\t\t\"Game" + appID + "\"\n\t\"StateFlags\"\t\t\"" + stateFlags +
           "\"\n}\n";
}

// The fixture home:
//
//   .cache/tracker3/files/meta.db                 the desktop's search index
//   .cache/pypoetry/virtualenvs/app-py3.11/...    Poetry's environments
//   .cache/pypoetry/cache/repositories/pypi/a     Poetry's download cache
//   .cache/fontconfig/f                           an application cache
//   .local/share/Steam/steamapps/
//     appmanifest_275850.acf (update running), downloading/275850/chunk
//     appmanifest_570.acf (update paused),     downloading/570/chunk
TEST(LinuxDesktopHomeTest, indexesEnvironmentsAndDownloadsInProgressAreNeverOfferedForTheTrash)
{
    FixtureHome fixture;
    const std::string& home = fixture.home();
    fixture.write(".cache/tracker3/files/meta.db", std::string(50'000, 'i'));
    fixture.write(".cache/pypoetry/virtualenvs/app-Xy12-py3.11/lib/python3.11/site-packages/x.py",
                  std::string(30'000, 'v'));
    fixture.write(".cache/pypoetry/virtualenvs/app-Xy12-py3.11/pyvenv.cfg", "home = /usr/bin\n");
    fixture.write(".cache/pypoetry/cache/repositories/pypi/a", std::string(5'000, 'p'));
    fixture.write(".cache/fontconfig/f", std::string(2'000, 'f'));
    const std::string steamapps = ".local/share/Steam/steamapps";
    fixture.write(steamapps + "/appmanifest_275850.acf", steamManifest("275850", "1026"));
    fixture.write(steamapps + "/downloading/275850/chunk", std::string(20'000, 's'));
    fixture.write(steamapps + "/appmanifest_570.acf", steamManifest("570", "1542"));
    fixture.write(steamapps + "/downloading/570/chunk", std::string(10'000, 'd'));

    const auto planned = fixture.scanAndPlan();
    const std::vector<Offer> offers = trashOffers(planned.plan);

    const std::vector<std::string> neverOffered{
        home + "/.cache/tracker3",
        home + "/.cache/pypoetry/virtualenvs",
        home + "/" + steamapps + "/downloading/275850",
    };
    for (const Offer& offer : offers) {
        for (const std::string& place : neverOffered) {
            EXPECT_FALSE(isAtOrBelow(offer.url, place)) << offer.ruleID << " offers " << offer.url;
            // Nor a folder that holds it.
            EXPECT_FALSE(isAtOrBelow(place, offer.url)) << offer.ruleID << " offers " << offer.url;
        }
    }

    // An index and an environment are not application caches.
    for (const StorageFinding& finding : planned.findings) {
        if (finding.rule.id != "macos.app-caches") {
            continue;
        }
        for (const FindingItem& item : finding.items) {
            EXPECT_NE(item.url, home + "/.cache/tracker3");
        }
    }

    // What is no one's to keep is still offered and chosen.
    const auto offered = [&](const std::string& url) {
        return std::ranges::find_if(offers, [&](const Offer& offer) { return offer.url == url; });
    };
    const auto fontconfig = offered(home + "/.cache/fontconfig");
    ASSERT_NE(fontconfig, offers.end());
    EXPECT_TRUE(fontconfig->selected);
    const auto paused = offered(home + "/" + steamapps + "/downloading/570");
    ASSERT_NE(paused, offers.end());
    EXPECT_EQ(paused->ruleID, "steam.unfinished-downloads");
}

} // namespace
} // namespace korvane::linux_desktop_home_test
