#include "model/ScanCompletion.h"

namespace korvane::app::ScanCompletion {

bool thinsHistory(std::size_t snapshotCount)
{
    return snapshotCount > 0 && snapshotCount % thinningPeriod == 0;
}

bool attemptsAppsTotal(bool finished, bool toolScanRunning, bool isDemo,
                       const StorageSnapshot* newest, std::optional<Date> lastTry, Date now)
{
    if (!finished || toolScanRunning || isDemo || !newest ||
        (newest->system && newest->system->appsBytes)) {
        return false;
    }
    return isDue(lastTry, now, appsTotalRetry);
}

bool isDue(std::optional<Date> last, Date now, double period)
{
    if (!last) {
        return true;
    }
    const double age = now.secondsSince(*last);
    return age < 0 || age >= period;
}

bool checksSpotlightIndex(std::optional<Date> lastCheck, Date now)
{
    return isDue(lastCheck, now, spotlightIndexRetry);
}

bool checksApps(bool spotlightActive, bool toolScanRunning, bool finished, bool measureTotal)
{
    if (spotlightActive) {
        return (!toolScanRunning && finished) || measureTotal;
    }
    return measureTotal;
}

} // namespace korvane::app::ScanCompletion
