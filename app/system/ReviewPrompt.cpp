#include "ReviewPrompt.h"

#include "CalendarDay.h"
#include "Preferences.h"
#include "UpdateController.h"

namespace korvane::app {

ReviewPrompt::ReviewPrompt(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

std::optional<std::string> ReviewPrompt::configuredReviewPage()
{
    return UpdateConfiguration::httpsURL(std::string(KORVANE_REVIEW_URL));
}

void ReviewPrompt::setShowing(bool showing)
{
    if (showing != m_showing) {
        m_showing = showing;
        emit isShowingChanged(showing);
    }
}

void ReviewPrompt::noteUse()
{
    if (!m_environment.allowed()) {
        return;
    }
    Preferences& preferences = *m_environment.preferences;
    const double now = m_environment.now();
    // Written once: a value of another type stays, and the request stays off.
    if (!preferences.value(firstUseKey)) {
        preferences.setValue(firstUseKey, now);
    }
    const std::string today = CalendarDay::key(now, m_environment.timeZone);
    if (preferences.stringValue(lastUsedDayKey) == today) {
        return;
    }
    preferences.setValue(lastUsedDayKey, today);
    preferences.setValue(daysUsedKey, preferences.integerValue(daysUsedKey).value_or(0) + 1);
}

bool ReviewPrompt::shouldShow() const
{
    const Preferences& preferences = *m_environment.preferences;
    // Without a review page there is nothing for "Write a Review" to open.
    if (!m_environment.reviewPageURL || !m_environment.allowed() ||
        preferences.boolValue(finishedKey).value_or(false)) {
        return false;
    }
    const auto firstUse = preferences.dateValue(firstUseKey);
    if (!firstUse || preferences.integerValue(daysUsedKey).value_or(0) < 5) {
        return false;
    }
    const double now = m_environment.now();
    if (CalendarDay::daysBetween(*firstUse, now, m_environment.timeZone) < 14) {
        return false;
    }
    const std::int64_t shown = preferences.integerValue(timesShownKey).value_or(0);
    if (shown <= 0) {
        return true;
    }
    if (shown == 1) {
        const auto lastShown = preferences.dateValue(lastShownKey);
        return !lastShown || now >= *lastShown + reminderDelay;
    }
    return false;
}

void ReviewPrompt::maybeShow()
{
    if (m_showing || !shouldShow()) {
        return;
    }
    Preferences& preferences = *m_environment.preferences;
    preferences.setValue(timesShownKey, preferences.integerValue(timesShownKey).value_or(0) + 1);
    preferences.setValue(lastShownKey, m_environment.now());
    setShowing(true);
}

void ReviewPrompt::dismiss(bool remindLater)
{
    setShowing(false);
    if (remindLater) {
        m_environment.preferences->setValue(lastShownKey, m_environment.now());
    } else {
        m_environment.preferences->setValue(finishedKey, true);
    }
}

} // namespace korvane::app
