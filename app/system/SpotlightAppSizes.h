#pragma once

// The model's companion that puts installed applications with their sizes
// into the desktop search: it turns each applications measurement into
// search entries, keeps the last measurement, follows the setting, and takes
// uninstalled applications out. Nothing reaches the index in Demo Mode.
//
// Main thread only.

#include "SpotlightAppIndex.h"
#include "records/InstalledApplication.h"
#include "records/OperationRecord.h"
#include "support/Date.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane::app {

class SpotlightAppSizes {
public:
    static constexpr const char* settingKey = "KorvaneSpotlightAppSizes";

    // `index`: none in Demo Mode.
    SpotlightAppSizes(std::shared_ptr<SpotlightAppIndex> index, bool isDemo);

    bool isEnabled() const { return m_enabled; }

    // Each time the storage tools finished measuring the applications.
    void update(const ApplicationScanResult& result, Date checkedAt);
    // The setting changed. True when it was switched on with no measurement
    // kept: the applications have to be measured.
    bool setEnabled(bool on);
    // After an uninstall record was written: the applications that left
    // their place (in the Trash or deleted) leave the index. `resolve` turns
    // a stored path into an absolute one.
    void removeUninstalled(const OperationRecord& record,
                           const std::function<std::string(const std::string&)>& resolve);

    bool hasMeasurement() const { return m_latest.has_value(); }

private:
    struct Measurement {
        ApplicationScanResult result;
        Date checkedAt;
    };

    void index(const Measurement& measurement);

    std::shared_ptr<SpotlightAppIndex> m_index;
    bool m_isDemo = false;
    bool m_enabled = true;
    std::optional<Measurement> m_latest;
};

} // namespace korvane::app
