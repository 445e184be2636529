#pragma once

// The clean-up the drivers of a whole clean-up run share: a home with many
// small folders in ~/caches, the one plan item that moves them all to the
// Trash, and the program's live services for that home.

#include "TrashChildrenItem.h"
#include "cleanup/PlanItem.h"
#include "services/AppServices.h"
#include "system/StaticPermissions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>

namespace korvane::bench {

// A fresh home at `home`: `count` folders in ~/caches, each with one file of
// 1 to 4 KiB. Its path with links resolved.
inline std::string makeCachesHome(const std::filesystem::path& home, int count)
{
    namespace fs = std::filesystem;
    fs::remove_all(home);
    fs::create_directories(home / ".local/share");
    std::mt19937 random(11);
    const std::string data(4096, 'd');
    for (int index = 0; index < count; ++index) {
        const fs::path folder = home / "caches" / ("item-" + std::to_string(100000 + index));
        fs::create_directories(folder);
        std::ofstream(folder / "data", std::ios::binary) << data.substr(0, 1024 + random() % 3072);
    }
    return fs::canonical(home).string();
}

// The one plan item that moves every folder of ~/caches to the Trash, each
// measured by its file.
inline PlanItem cachesItem(const std::string& home)
{
    std::vector<FindingItem> targets;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/caches")) {
        struct stat status {};
        ::lstat((entry.path() / "data").c_str(), &status);
        FindingItem target;
        target.url = entry.path().string();
        target.label = entry.path().filename().string();
        target.logicalBytes = status.st_size;
        target.allocatedBytes = static_cast<std::int64_t>(status.st_blocks) * 512;
        target.status = MeasurementStatus::measured;
        target.isEligible = true;
        targets.push_back(std::move(target));
    }
    return trashChildrenItem("bench.caches", "Caches", "Remove caches", "caches",
                             std::move(targets));
}

// The program's live services with $HOME at `home` and full disk access
// granted; none (with a note on stderr) when they cannot be made.
inline std::optional<app::AppServices> liveServices(const std::string& home)
{
    ::setenv("HOME", home.c_str(), 1);
    auto recipes = RuleStore::bundled();
    if (!recipes) {
        std::fprintf(stderr, "no bundled recipes\n");
        return std::nullopt;
    }
    PermissionState granted = PermissionState::initial();
    granted.fullDiskAccess = PermissionStatus::granted;
    auto services = app::AppServices::makeLive(std::move(*recipes),
                                               std::make_shared<app::StaticPermissions>(granted));
    if (!services) {
        std::fprintf(stderr, "no live services: %s\n", services.error().description().c_str());
        return std::nullopt;
    }
    return std::move(*services);
}

} // namespace korvane::bench
