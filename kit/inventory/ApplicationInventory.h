#pragma once

// Which applications are installed and running, as the abandoned-data check
// asks. Implemented live where the services are built and for Demo Mode;
// tests use testing/FakeApplicationInventory.h.
//
// No operation fails: what cannot be found out is answered as "no", and
// knowsRunningApplications() says when the running ones could not all be
// seen. Calls may come from any thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class ApplicationInventory {
public:
    virtual ~ApplicationInventory() = default;

    // An application with exactly this bundle identifier is installed.
    virtual bool isInstalled(std::string_view bundleID) const = 0;

    // An application with this bundle identifier is running now.
    virtual bool isRunning(std::string_view bundleID) const = 0;

    // The bundle identifiers of the applications running now, each with its
    // display name (empty when it is not known).
    virtual std::map<std::string, std::string> runningApplications() const = 0;

    // Whether every running application could be seen: when not, one that
    // is not listed may still run.
    virtual bool knowsRunningApplications() const { return true; }

    // The bundle identifiers of installed applications that begin with
    // `prefix`, in ascending text order.
    virtual std::vector<std::string> installedBundleIDs(std::string_view prefix) const = 0;

    // An installed application bears this name.
    virtual bool isInstalledNamed(std::string_view appName) const = 0;
};

} // namespace korvane
