// The folders a scan names apart from the system places: the Trash folders
// and the games' folders outside the home. Each comes off the place that
// holds it (the system's /opt, the rest of the volume), the games' on the
// data volume are measured into a figure of their own, one on another disk
// or gone is left out, and one that cannot be read is named with its size
// unknown, never 0.
//
//   root/opt/app/bin                                   the system
//   root/opt/games/Lib/steamapps/common/G/g            a game inside /opt
//   root/srv/site                                      the rest of the volume
//   root/srv/lib/steamapps/common/H/h                  a game in the rest
//   root/.Trash-0/files/v                              the volume's Trash
//   root/mnt/disk/lib/steamapps/common/I/i             a game on another disk

#include "system/SystemDataPlaces.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::system_data_places_named_apart_test {
namespace {

namespace fs = std::filesystem;
using korvane::testing::allocateFile;
using korvane::testing::duFilesBytes;
constexpr std::int64_t MB = 1'000'000;

class SystemDataPlacesNamedApartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [path, bytes] :
             std::vector<std::pair<std::string, std::int64_t>>{{"opt/app/bin", 6 * MB},
                                                               {opt + "/g", 5 * MB},
                                                               {"srv/site", 2 * MB},
                                                               {srv + "/h", 3 * MB},
                                                               {".Trash-0/files/v", 1 * MB},
                                                               {other + "/i", 4 * MB}}) {
            ASSERT_TRUE(allocateFile(root / path, bytes)) << path;
        }
        fs::create_directories(home);
        // Reachable by the ordinary account the second case runs as.
        fs::permissions(dir.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    SystemDataPlaces places() const
    {
        SystemDataPlaces places;
        places.root.system = root.string();
        places.root.home = home.string();
        places.root.user = ::getuid();
        places.root.kernelRelease = "6.1.0-18-amd64";
        places.onVolume = [this](const std::string& path) {
            return !path.starts_with((root / "mnt").string());
        };
        return places;
    }

    SystemDataPlaces::NamedApart apart() const
    {
        return {{(root / ".Trash-0").string()},
                {(root / opt).string(), (root / srv).string(), (root / other).string(),
                 (root / "srv/lib/steamapps/common/Gone").string()}};
    }

    testing::TempDir dir;
    fs::path root = dir.path() / "root";
    fs::path home = dir.path() / "home";
    std::string opt = "opt/games/Lib/steamapps/common/G";
    std::string srv = "srv/lib/steamapps/common/H";
    std::string other = "mnt/disk/lib/steamapps/common/I";
    Date now = Date::fromSecondsSince1970(static_cast<double>(::time(nullptr)));
};

TEST_F(SystemDataPlacesNamedApartTest, eachFolderComesOffItsPlaceAndTheGamesHaveTheirOwnFigure)
{
    const SystemDataPlaces::Result result = places().measure({}, apart(), now);
    const std::int64_t games = duFilesBytes(root / opt) + duFilesBytes(root / srv);
    ASSERT_TRUE(result.gameFolders);
    EXPECT_EQ(result.gameFolders->bytes, games) << "the other disk's game and the gone one aside";
    EXPECT_FALSE(result.gameFolders->isPartial);
    EXPECT_EQ(result.places.at("system.opt").bytes,
              duFilesBytes(root / "opt") - duFilesBytes(root / opt));
    const SystemPlaceFigure& rest = result.places.at("elsewhere.folders");
    ASSERT_TRUE(rest.folders);
    EXPECT_EQ(rest.folders->at("/srv"), duFilesBytes(root / "srv") - duFilesBytes(root / srv));
    EXPECT_FALSE(rest.folders->contains("/.Trash-0")) << "the volume's Trash is the Trash's";

    // Listed twice (by the scan and as counted elsewhere), a Trash comes off
    // once; without anything named apart, nothing is set apart.
    SystemDataPlaces twice = places();
    twice.countedElsewhere = {(root / ".Trash-0").string()};
    EXPECT_EQ(twice.measure({}, apart(), now).places, result.places);
    EXPECT_FALSE(places().measure({}, now).gameFolders);
}

TEST_F(SystemDataPlacesNamedApartTest, aGameFolderThatCannotBeReadIsUnknownNeverZero)
{
    fs::permissions(root / srv, fs::perms::owner_all);
    fs::permissions(root / "opt/games", fs::perms::owner_all);
    const auto seen = testing::runWithoutPrivileges([&] {
        SystemDataPlaces measured = places();
        measured.root.user = testing::unprivilegedUserID;
        const auto figure = measured.measure({}, apart(), now).gameFolders;
        if (!figure) {
            return std::string("none");
        }
        return (figure->bytes ? std::to_string(*figure->bytes) : std::string("unknown")) + " " +
               (figure->problem ? std::string(rawValue(*figure->problem)) : "-");
    });
    EXPECT_EQ(seen, "unknown unreadable");
}

} // namespace
} // namespace korvane::system_data_places_named_apart_test
