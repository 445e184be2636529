/*
 * Sends a few usage events as small JSON posts and words the texts that describe them. Each flow
 * checks shouldCount(), passes a Message through sendOnce() to the environment's send function and
 * records it as sent only after delivery, so a failed send is tried again by a later appOpened().
 * recordInstall() has to run before counting can start, since shouldCount() needs its entry. The
 * coroutines use this object after suspending, so it must outlive them.
 */
#include "UsageCounts.h"

#include "CalendarDay.h"
#include "Preferences.h"
#include "support/Json.h"
#include "support/Localized.h"

#include <QCoro/QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace korvane::app {

namespace {

// Keeps no cookies: nothing links one count to another.
class NoCookies final : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool acceptableEndpoint(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    if (url.scheme() == "https") {
        return true;
    }
    // Plain http needs a literal loopback address: the name localhost isn't resolved, leaves host
    // null and is refused.
    const QHostAddress host(url.host());
    return url.scheme() == "http" && !host.isNull() && host.isLoopback();
}

} // namespace

std::string UsageCountsSetting::switchNote() const
{
    constexpr const char* comment = "Settings: the line under the usage-counts switch";
    if (!destination)
        return localized("This copy of Korvane was built without a place to send usage counts, so "
                         "it sends none and the switch stays off.",
                         comment);
    if (!chosen)
        return localized("Usage counts are off, so Korvane sends none. Turned on, it sends "
                         "anonymous counts (opened, first scan, days used) to help improve it, "
                         "which never include your files, file names or anything that identifies "
                         "you or your computer.",
                         comment);
    return localized("Korvane sends anonymous counts (opened, first scan, days used) to help "
                     "improve it. They never include your files, file names or anything that "
                     "identifies you or your Mac.",
                     comment);
}

std::string UsageCountsSetting::statement() const
{
    constexpr const char* comment = "Privacy screen: what Korvane sends over the network";
    if (!destination)
        return localized("Korvane's connections never include your files, and this copy sends no "
                         "usage counts.",
                         comment);
    if (!chosen)
        return localized("Korvane's connections never include your files. You turned off "
                         "anonymous usage counts in Settings, so Korvane sends none.",
                         comment);
    return localized("Korvane's connections never include your files. Unless you turn them off in "
                     "Settings, Korvane sends anonymous usage counts (opened, first scan, days "
                     "used).",
                     comment);
}

std::string UsageCountsSetting::policySentence() const
{
    // The user's choice plays no part here: the policy describes the copy, not the current
    // setting.
    constexpr const char* comment = "Privacy Policy: what leaves the computer, a list item";
    if (!destination)
        return localized("No usage counts: this copy was built without a place to send them.",
                         comment);
    return localized("Anonymous usage counts (opened, first scan, days used), unless you turn them "
                     "off in Settings. They never include your files, file names or anything that "
                     "identifies you.",
                     comment);
}

UsageCounts::UsageCounts(Environment environment)
    : m_environment(std::move(environment))
{
}

std::string UsageCounts::eventName(Event event)
{
    switch (event) {
    case Event::firstOpen:
        return "first_open";
    case Event::firstScan:
        return "first_scan";
    case Event::usedToday:
        return "used_today";
    }
    return {};
}

void UsageCounts::recordInstall(bool existing)
{
    // The first recorded kind stays: a later call with another value changes nothing. While
    // counting isn't allowed nothing is written, so a later allowed run can still record it.
    if (!m_environment.allowed() || m_environment.preferences->stringValue(installKey)) {
        return;
    }
    m_environment.preferences->setValue(installKey, existing ? "existing" : "new");
}

bool UsageCounts::isEnabled() const
{
    // A new installation counts unless the user turns it off, and an existing
    // one only after its one-time notice was answered (shouldCount).
    return UsageCountsSetting::choiceOf(m_environment.preferences->boolValue(enabledKey));
}

void UsageCounts::answerNotice(bool keepCounting)
{
    m_environment.preferences->setValue(noticeShownKey, true);
    // Agreeing writes no enabledKey, so a user who had already switched counts off keeps them off.
    if (!keepCounting)
        m_environment.preferences->setValue(enabledKey, false);
}

bool UsageCounts::isExisting() const
{
    return m_environment.preferences->stringValue(installKey) == "existing";
}

bool UsageCounts::shouldCount() const
{
    const Preferences& preferences = *m_environment.preferences;
    if (!m_environment.allowed() || !isEnabled() || !preferences.value(installKey)) {
        return false;
    }
    // An existing installation whose notice is unanswered gives false; a new one needs no notice.
    return !isExisting() || preferences.boolValue(noticeShownKey).value_or(false);
}

QCoro::Task<bool> UsageCounts::sendOnce(Message message)
{
    // A refused send looks like a failed one to the caller, which then leaves the event unsent for
    // another try. For example, a first scan recorded while the daily count is in flight gets
    // false here and stays pending; once the daily count is delivered, appOpened() sends it.
    if (m_sending || !m_environment.send) {
        co_return false;
    }
    // Set before suspending, since other coroutines of this object can run during the wait.
    m_sending = true;
    auto sending = m_environment.send(message);
    const bool delivered = co_await sending;
    m_sending = false;
    co_return delivered;
}

QCoro::Task<> UsageCounts::appOpened()
{
    Preferences& preferences = *m_environment.preferences;
    if (!shouldCount()) {
        co_return;
    }
    if (!isExisting() && !preferences.boolValue(firstOpenSentKey).value_or(false)) {
        auto first = sendOnce(Message{Event::firstOpen, std::nullopt});
        // A failed first open ends the run here, so used_today isn't delivered ahead of it.
        if (!co_await first) {
            co_return;
        }
        preferences.setValue(firstOpenSentKey, true);
        if (!preferences.value(firstDayKey)) {
            preferences.setValue(firstDayKey,
                                 CalendarDay::key(m_environment.now(), m_environment.timeZone));
        }
    }
    // Read anew rather than reused, as the wait above may have crossed midnight.
    const std::string today = CalendarDay::key(m_environment.now(), m_environment.timeZone);
    if (preferences.stringValue(lastUsedDayKey) != today) {
        // The user may have turned counts off while the first send was waiting.
        if (!shouldCount()) {
            co_return;
        }
        const auto firstDay = preferences.stringValue(firstDayKey);
        // A new installation whose first open was delivered today sends false, and true from the
        // next day on. A missing first day counts as returning.
        const bool returning = isExisting() || !firstDay || *firstDay != today;
        auto daily = sendOnce(Message{Event::usedToday, returning});
        if (!co_await daily) {
            co_return;
        }
        // Stores the day computed before the send, so a reply after midnight marks the day that
        // was counted and the new day still gets its own.
        preferences.setValue(lastUsedDayKey, today);
    }
    if (preferences.boolValue(firstScanPendingKey).value_or(false)) {
        auto pending = sendFirstScanIfPending();
        co_await pending;
    }
}

QCoro::Task<> UsageCounts::recordFirstScan()
{
    if (!shouldCount() || isExisting() ||
        m_environment.preferences->boolValue(firstScanSentKey).value_or(false)) {
        co_return;
    }
    // Written before sending, so a scan whose send fails stays marked and goes out with a later
    // appOpened().
    m_environment.preferences->setValue(firstScanPendingKey, true);
    auto pending = sendFirstScanIfPending();
    co_await pending;
}

QCoro::Task<> UsageCounts::sendFirstScanIfPending()
{
    Preferences& preferences = *m_environment.preferences;
    if (!shouldCount() || isExisting() || preferences.boolValue(firstScanSentKey).value_or(false)) {
        co_return;
    }
    auto sent = sendOnce(Message{Event::firstScan, std::nullopt});
    if (co_await sent) {
        preferences.setValue(firstScanSentKey, true);
        preferences.removeValue(firstScanPendingKey);
    }
}

std::string UsageCounts::body(const Message& message, const std::string& version)
{
    nlohmann::json object{{"event", eventName(message.event)}, {"version", version}};
    // The key is left out, not sent as null, for the events created without a value, first_open
    // and first_scan.
    if (message.returning) {
        object["returning"] = *message.returning;
    }
    return object.dump();
}

std::optional<QUrl> UsageCounts::configuredEndpoint()
{
    const QUrl url(QStringLiteral(KORVANE_USAGE_COUNTS_URL), QUrl::StrictMode);
    // Stricter than acceptableEndpoint(): loopback over http, which post() accepts, is no endpoint
    // a build can configure.
    if (url.scheme() != "https" || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

QCoro::Task<bool> UsageCounts::post(Message message, QUrl endpoint, std::string version)
{
    if (!acceptableEndpoint(endpoint)) {
        co_return false;
    }
    QNetworkAccessManager network;
    network.setCookieJar(new NoCookies);
    network.setCache(nullptr);
    QNetworkRequest request(endpoint);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // In milliseconds: a transfer that stalls for 15 seconds is aborted, which ends as an error
    // and so as not delivered.
    request.setTransferTimeout(15000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("User-Agent", QByteArray::fromStdString("Korvane/" + version));
    const QByteArray payload = QByteArray::fromStdString(body(message, version));
    std::unique_ptr<QNetworkReply> reply(network.post(request, payload));
    co_await reply.get();
    // Just status 204 counts as delivered; a 200, say from a login page in between, does not, and
    // the event stays unsent.
    co_return reply->error() == QNetworkReply::NoError &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204;
}

} // namespace korvane::app
