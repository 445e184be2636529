/*
 * Answers inventory queries from three public sets that a test may change between calls. The sets
 * are independent: an identifier in running is not thereby installed, and names is not linked to
 * either.
 */
#pragma once

// An ApplicationInventory that answers from sets the test fills in, and counts
// nothing else.

#include "inventory/ApplicationInventory.h"

#include <set>
#include <string>

namespace korvane::testing {

struct FakeApplicationInventory final : ApplicationInventory {
    // std::less<> lets contains take a string_view without building a std::string.
    std::set<std::string, std::less<>> installed; // bundle identifiers
    std::set<std::string, std::less<>> running;   // bundle identifiers
    std::set<std::string, std::less<>> names;     // installed application names, exact

    bool isInstalled(std::string_view bundleID) const override
    {
        return installed.contains(bundleID);
    }
    bool isRunning(std::string_view bundleID) const override { return running.contains(bundleID); }
    std::map<std::string, std::string> runningApplications() const override
    {
        std::map<std::string, std::string> found;
        for (const std::string& id : running) {
            // Just the identifier is known here, so its mapped value stays empty.
            found.emplace(id, std::string());
        }
        return found;
    }
    std::vector<std::string> installedBundleIDs(std::string_view prefix) const override
    {
        // Results come in the set's sorted order, without duplicates; an empty prefix matches
        // every identifier.
        std::vector<std::string> found;
        for (const std::string& id : installed) {
            if (id.starts_with(prefix)) {
                found.push_back(id);
            }
        }
        return found;
    }
    bool isInstalledNamed(std::string_view appName) const override
    {
        return names.contains(appName);
    }
};

} // namespace korvane::testing
