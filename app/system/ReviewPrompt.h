#pragma once

// Asks the user once, and at most once more a month later, to review the
// application, after it proved useful: five days of use spread over at least
// fourteen calendar days. Its bookkeeping lives in the preferences; the home
// page's banner shows the request while `isShowing`.
//
// Values of the wrong type in the preferences count as missing. Nothing is
// counted or shown while `allowed` is false (Demo Mode).
//
// Main thread only.

#include <QObject>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane::app {

class Preferences;

class ReviewPrompt : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShowing READ isShowing WRITE setShowing NOTIFY isShowingChanged)
public:
    static constexpr const char* firstUseKey = "KorvaneReviewFirstUse";
    static constexpr const char* lastUsedDayKey = "KorvaneReviewLastUsedDay";
    static constexpr const char* daysUsedKey = "KorvaneReviewDaysUsed";
    static constexpr const char* timesShownKey = "KorvaneReviewTimesShown";
    static constexpr const char* lastShownKey = "KorvaneReviewLastShown";
    static constexpr const char* finishedKey = "KorvaneReviewFinished";
    static constexpr double reminderDelay = 2592000; // 30 days

    struct Environment {
        std::shared_ptr<Preferences> preferences;
        std::function<double()> now; // seconds since 1970
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        std::function<bool()> allowed;
        // The review page (a build setting); none: the banner offers no link.
        std::optional<std::string> reviewPageURL;
    };

    explicit ReviewPrompt(Environment environment, QObject* parent = nullptr);

    // The configured review page (a build setting), when it is https.
    static std::optional<std::string> configuredReviewPage();

    bool isShowing() const { return m_showing; }
    void setShowing(bool showing);
    const std::optional<std::string>& reviewPageURL() const { return m_environment.reviewPageURL; }

    // Counts today as a day of use.
    void noteUse();
    bool shouldShow() const;
    // Shows the request when the rules allow it (after a scan the user started).
    void maybeShow();
    // Hides the request: remind in 30 days, or never ask again.
    void dismiss(bool remindLater);

signals:
    void isShowingChanged(bool showing);

private:
    Environment m_environment;
    bool m_showing = false;
};

} // namespace korvane::app
