#pragma once

// A fixture home for the end-to-end tests: a temporary folder holding the
// home (HOME and the XDG folders point at it for the test's lifetime), a
// private runtime folder and a system root under which absolute recipe paths
// are read, with the scan, findings and plan made the way the application
// makes them from the bundled recipes.

#include "cleanup/ClassificationEngine.h"
#include "cleanup/CleanupPlanner.h"
#include "recipes/ClassificationRule.h"
#include "records/ScanResult.h"
#include "safety/PathValidator.h"
#include "testing/DiskUsage.h"
#include "testing/EnvironmentOverride.h"
#include "testing/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

// The allocated bytes of the regular files and folders at or below `path` on
// its file system (the folders' own blocks as du counts them), each
// hard-linked file once: counted without the kit's sizer.
std::int64_t independentCount(const std::filesystem::path& path);

class FixtureHome {
public:
    // Scan, findings and plan of one run.
    struct Planned {
        ScanResult scan;
        std::vector<StorageFinding> findings;
        CleanupPlan plan;
    };

    FixtureHome();

    const std::filesystem::path& root() const { return m_root; }
    const std::string& home() const { return m_home; }
    // Where absolute recipe paths ("/var/lib/...") are read in this fixture.
    std::string systemRoot() const { return (m_root / "system").string(); }
    const std::vector<ClassificationRule>& rules() const { return m_rules; }
    EnvironmentOverride& environment() { return m_environment; }
    const TempDir& folder() const { return m_dir; }

    // Writes a file under the home (parents created).
    void write(std::string_view relative, std::string_view bytes) const;
    // Writes a file under the fixture's system root.
    void writeSystem(std::string_view relative, std::string_view bytes) const;

    // The scan of every bundled recipe with every access tier, its findings
    // and its plan (minimum size 1 byte), with the live system facts. With
    // `fixtureSystemRoot`, absolute recipe paths are read under systemRoot();
    // with `now`, the scan and the plan take it for the current time.
    Planned scanAndPlan(bool fixtureSystemRoot = false,
                        std::optional<Date> now = std::nullopt) const;

    PathValidator validator(const PathContext& context) const;

    static const PlanItem* itemOf(const CleanupPlan& plan, std::string_view ruleID);

private:
    TempDir m_dir;
    std::filesystem::path m_root;
    std::string m_home;
    EnvironmentOverride m_environment;
    std::vector<ClassificationRule> m_rules;
};

} // namespace korvane::testing
