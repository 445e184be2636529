#pragma once

// Anonymous usage counts: that the application was opened the first time,
// that it was used on a day, and that the first scan was made. Each is one
// small request with the event's name and the application's version (and,
// for the daily count, whether the user is a returning one); nothing of the
// user, the machine or the files.
//
// Counts are on unless the user turned them off ("KorvaneUsageCountsEnabled"
// false; undecided counts as on, see UsageCountsSetting); an installation
// older than the counts sends nothing until its one-time notice was answered;
// never while `allowed` is false (Demo Mode). A count not delivered
// (anything but HTTP 204) is tried again at the next chance, because its
// sent flag or day was not written. At most one request is in flight; a step
// that finds one in flight gives up.
//
// Main thread only; the network wait happens in the sender.

#include <QCoro/QCoroTask>
#include <QTimeZone>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace korvane::app {

class Preferences;

// What this copy does about usage counts, decided by two facts: whether the
// build names a place to send them (UsageCounts::configuredEndpoint), and the
// user's choice (stored under UsageCounts::enabledKey; undecided is on). The
// Settings switch, its note, every sentence about the counts (the privacy
// page, the terms agreement, the privacy policy) and the one-time notice all
// follow this one answer, so none says what another denies.
struct UsageCountsSetting {
    std::optional<QUrl> destination; // none: this copy sends no counts
    bool chosen = true;

    // The user's choice from what is stored: undecided (or no Boolean) is on.
    static bool choiceOf(std::optional<bool> stored) { return stored.value_or(true); }

    // Counts are sent: the build has a destination and the user keeps them on.
    bool sends() const { return destination.has_value() && chosen; }
    // The Settings switch can be changed only when there is somewhere to send.
    bool canChange() const { return destination.has_value(); }
    // The line under the Settings switch: what the counts are (that none
    // are sent while the user keeps them off), or why the switch is off and
    // cannot be turned on.
    std::string switchNote() const;
    // What the privacy page and the terms agreement say about the counts.
    std::string statement() const;
    // The privacy policy's sentence: what a copy built like this one sends.
    std::string policySentence() const;

    bool operator==(const UsageCountsSetting&) const = default;
};

class UsageCounts {
public:
    enum class Event { firstOpen, firstScan, usedToday };

    struct Message {
        Event event = Event::firstOpen;
        std::optional<bool> returning; // the daily count only

        bool operator==(const Message&) const = default;
    };

    using Sender = std::function<QCoro::Task<bool>(Message)>;

    static constexpr const char* enabledKey = "KorvaneUsageCountsEnabled";
    static constexpr const char* noticeShownKey = "KorvaneUsageCountsNoticeShown";
    static constexpr const char* installKey = "KorvaneUsageCountsInstall";
    static constexpr const char* firstOpenSentKey = "KorvaneUsageCountsFirstOpenSent";
    static constexpr const char* firstDayKey = "KorvaneUsageCountsFirstDay";
    static constexpr const char* lastUsedDayKey = "KorvaneUsageCountsLastUsedDay";
    static constexpr const char* firstScanPendingKey = "KorvaneUsageCountsFirstScanPending";
    static constexpr const char* firstScanSentKey = "KorvaneUsageCountsFirstScanSent";

    struct Environment {
        std::shared_ptr<Preferences> preferences;
        std::function<double()> now; // seconds since 1970
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        std::function<bool()> allowed;
        Sender send;
    };

    explicit UsageCounts(Environment environment);

    // "first_open", "first_scan", "used_today".
    static std::string eventName(Event event);

    // Stamps how this installation started counting, once: "existing" when
    // it existed before counting began, else "new".
    void recordInstall(bool existing);
    // The stored choice; true while nothing (or no Boolean) is stored.
    bool isEnabled() const;
    // The one-time notice's answer: it was shown; "Turn Off" (`keepCounting`
    // false) turns the counts off, "OK" leaves the choice as it is, so a
    // user who turned them off in Settings is never turned back on.
    void answerNotice(bool keepCounting);
    bool shouldCount() const;

    // The first-open and daily counts; on every activation.
    QCoro::Task<> appOpened();
    // After every finished scan: the first one is counted once.
    QCoro::Task<> recordFirstScan();

    // The request body: {"event", "version"} and "returning" when present.
    static std::string body(const Message& message, const std::string& version);

    // The configured endpoint (a build setting); none when counts go nowhere.
    static std::optional<QUrl> configuredEndpoint();

    // Posts `message` to `endpoint` (https; loopback addresses are let
    // through for tests) without cookies or cache, 15 s at most; true only
    // for HTTP 204.
    static QCoro::Task<bool> post(Message message, QUrl endpoint, std::string version);

private:
    bool isExisting() const;
    QCoro::Task<bool> sendOnce(Message message);
    QCoro::Task<> sendFirstScanIfPending();

    Environment m_environment;
    bool m_sending = false;
};

} // namespace korvane::app
