#include "settings/UpdatesSettingsPresentation.h"

#include "support/DateText.h"
#include "support/Localized.h"

#include <cmath>

namespace korvane::app::UpdatesSettingsPresentation {

std::vector<Row> rows(UpdateController::Mode mode)
{
    switch (mode) {
    case UpdateController::Mode::updateFramework:
        return {Row::automaticChecks, Row::lastCheck, Row::updaterExplanation};
    case UpdateController::Mode::releasePage:
        return {Row::releasePage, Row::releasePageExplanation};
    case UpdateController::Mode::unavailable:
        return {Row::unavailable};
    }
    return {Row::unavailable};
}

CheckNow checkNowAction(UpdateController::Mode mode)
{
    switch (mode) {
    case UpdateController::Mode::updateFramework:
        return CheckNow::updaterCheck;
    case UpdateController::Mode::releasePage:
        return CheckNow::openReleasePage;
    case UpdateController::Mode::unavailable:
        return CheckNow::nothing;
    }
    return CheckNow::nothing;
}

std::string lastCheckText(const std::optional<Date>& lastCheck, const TextLocale& locale)
{
    if (!lastCheck || !std::isfinite(lastCheck->secondsSince1970))
        return localized("Not checked yet", "Settings: no update check has happened yet");
    return localized("Last checked %@", "Settings: the time of the application's last update check",
                     {DateText::mediumDateShortTime(*lastCheck, locale)});
}

} // namespace korvane::app::UpdatesSettingsPresentation
