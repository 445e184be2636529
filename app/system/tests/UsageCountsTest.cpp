/*
 * Checks when anonymous usage counts are sent, what they contain and how the user's choice governs
 * them. The Fixture supplies preferences in memory, a clock, a permission flag and a sender that
 * records messages, so whole days and failed deliveries can be played through without a network.
 * Progress lives in the preferences, which is how one activation knows what earlier ones
 * delivered. Further tests compare the sentences shown to the user with the setting, and post real
 * requests to a small local server.
 */
#include "system/UsageCounts.h"

#include "system/Preferences.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace korvane::app::usage_counts_test {
namespace {

using Event = UsageCounts::Event;
using Message = UsageCounts::Message;
// The clock callback works in seconds, so adding this moves it to the same time on the next day.
constexpr double day = 86400;
// In UTC this is 14:13:20, well away from midnight, on the same day that the in-flight test stores
// under firstDayKey.
constexpr double start = 1'790'000'000;

// The callbacks capture this and read the members at each call, so a test can change now, allowed
// or delivers between steps. For the same reason a Fixture must stay where it was built.
// preferences is declared before counts because counts is constructed from it.
struct Fixture {
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    double now = start;
    bool allowed = true;
    bool delivers = true;
    std::vector<Message> sent;
    // UTC fixes where one day ends and the next begins, whatever time zone the machine uses.
    UsageCounts counts{{preferences, [this] { return now; }, QTimeZone::utc(),
                        [this] { return allowed; },
                        [this](Message message) -> QCoro::Task<bool> {
                            // Recorded before the result is given, so sent lists attempts,
                            // including those that fail.
                            sent.push_back(message);
                            co_return delivers;
                        }}};

    void open() { QCoro::waitFor(counts.appOpened()); }
    // The Settings switch stores the choice, and only the choice.
    void settingsSwitch(bool on) { preferences->setValue(UsageCounts::enabledKey, on); }
};

Message firstOpen{Event::firstOpen, std::nullopt};
Message firstScan{Event::firstScan, std::nullopt};
// returning is false on the day of the first use and true on later days; the other two events
// carry no such value.
Message daily(bool returning)
{
    return {Event::usedToday, returning};
}

TEST(UsageCountsTest, anUndecidedNewInstallationCountsUntilTheUserTurnsThemOff)
{
    Fixture f;
    // false means that the installation is new, true that one existed before.
    f.counts.recordInstall(false);
    EXPECT_TRUE(f.counts.isEnabled());
    f.settingsSwitch(false);
    EXPECT_FALSE(f.counts.isEnabled());
    f.open();
    QCoro::waitFor(f.counts.recordFirstScan());
    EXPECT_TRUE(f.sent.empty());
    f.settingsSwitch(true);
    f.open();
    // No first scan is in the list: the one recorded while the counts were off was dropped, not
    // kept for later.
    EXPECT_EQ(f.sent, (std::vector<Message>{firstOpen, daily(false)}));
}

TEST(UsageCountsTest, theNoticesOkKeepsTheChoiceAndTurnOffTurnsThemOff)
{
    struct Case {
        const char* name;
        std::optional<bool> before; // the Settings switch, none: never touched
        bool keepCounting;          // "OK", else "Turn Off"
        bool after;
    };
    // The second row is the telling one: OK must not turn the counts back on for someone who has
    // already turned them off. Turn Off ends in off whatever was stored.
    const Case cases[] = {
        {"OK, never touched", std::nullopt, true, true},
        {"OK after turning them off in Settings", false, true, false},
        {"Turn Off", true, false, false},
        {"Turn Off, never touched", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Without a value nothing is written, so the case starts with the key absent, which
        // differs from a stored false.
        if (c.before)
            f.settingsSwitch(*c.before);
        f.preferences->setValue(UsageCounts::noticeShownKey, false);
        f.counts.answerNotice(c.keepCounting);
        EXPECT_EQ(f.counts.isEnabled(), c.after) << c.name;
        EXPECT_EQ(f.preferences->boolValue(UsageCounts::noticeShownKey), true) << c.name;
    }
}

TEST(UsageCountsTest, aNewInstallationDayByDay)
{
    Fixture f;
    f.counts.recordInstall(false);
    // If this second call replaced the stamp, the installation would count as an existing one and
    // the first open would be missing from the list below.
    f.counts.recordInstall(true); // stamped once
    f.settingsSwitch(true);
    f.open();
    f.open(); // the same day: nothing more
    QCoro::waitFor(f.counts.recordFirstScan());
    QCoro::waitFor(f.counts.recordFirstScan());
    f.now += day;
    f.open();
    // Five calls on the first day give three messages, since the repeated open and the repeated
    // scan add none. The next day adds one, now marked as returning.
    EXPECT_EQ(f.sent, (std::vector<Message>{firstOpen, daily(false), firstScan, daily(true)}));
}

TEST(UsageCountsTest, undeliveredCountsAreTriedAgainLater)
{
    Fixture f;
    f.counts.recordInstall(false);
    f.settingsSwitch(true);
    f.delivers = false;
    f.open(); // first_open fails: no daily count on this activation
    QCoro::waitFor(f.counts.recordFirstScan());
    // The failed first open holds back the daily count but not the first scan, which is still
    // tried and then marked as pending.
    EXPECT_EQ(f.sent, (std::vector<Message>{firstOpen, firstScan}));
    EXPECT_EQ(f.preferences->boolValue(UsageCounts::firstScanPendingKey), true);
    f.delivers = true;
    f.sent.clear();
    f.open();
    // The next activation catches up in order: the first open, then the daily count it was holding
    // back, then the pending scan.
    EXPECT_EQ(f.sent, (std::vector<Message>{firstOpen, daily(false), firstScan}));
    // The key is removed after delivery, not set to false.
    EXPECT_EQ(f.preferences->value(UsageCounts::firstScanPendingKey), std::nullopt);
}

TEST(UsageCountsTest, anExistingInstallationCountsDaysOnlyAfterTheNotice)
{
    Fixture f;
    f.counts.recordInstall(true);
    f.preferences->setValue(UsageCounts::enabledKey, true); // but the notice is not answered
    f.open();
    // For an existing installation the stored choice is not enough; the notice must be answered as
    // well.
    EXPECT_TRUE(f.sent.empty());
    f.counts.answerNotice(true);
    f.open();
    QCoro::waitFor(f.counts.recordFirstScan());
    // An installation that was there before sends neither a first open nor a first scan, and its
    // first daily count is already marked as returning.
    EXPECT_EQ(f.sent, (std::vector<Message>{daily(true)}));
}

TEST(UsageCountsTest, demoModeStampsAndSendsNothing)
{
    Fixture f;
    f.allowed = false;
    f.counts.recordInstall(false);
    f.settingsSwitch(true);
    f.open();
    // Not even the install stamp is written, so a demo run leaves no trace that a later normal run
    // would read.
    EXPECT_EQ(f.preferences->value(UsageCounts::installKey), std::nullopt);
    EXPECT_TRUE(f.sent.empty());
}

TEST(UsageCountsTest, aFirstScanWhileACountIsInFlightStaysPending)
{
    Fixture f;
    f.counts.recordInstall(false);
    f.settingsSwitch(true);
    // With the first open marked as sent and the first day equal to the clock's day, the daily
    // count with returning false is all that is left for this activation.
    f.preferences->setValue(UsageCounts::firstOpenSentKey, true);
    f.preferences->setValue(UsageCounts::firstDayKey, "2026-09-21");
    // A sender that waits until released.
    bool released = false;
    // A second object with its own sender, sharing the Fixture's preferences, clock and message
    // list. released and f are captured by reference and must outlive it.
    UsageCounts slow{{f.preferences, [&] { return f.now; }, QTimeZone::utc(), [] { return true; },
                      [&](Message message) -> QCoro::Task<bool> {
                          f.sent.push_back(message);
                          while (!released) {
                              QTimer tick;
                              tick.setSingleShot(true);
                              tick.start(10);
                              // Waiting on the timer gives control back to the event loop, so the
                              // test can go on while this request is open.
                              co_await &tick;
                          }
                          co_return true;
                      }}};
    // The task is kept, not waited for: it runs up to its first suspension, by which time the
    // daily count has been handed to the sender.
    auto opening = slow.appOpened();
    QCoro::waitFor(slow.recordFirstScan()); // gives up: a request is in flight
    EXPECT_EQ(f.sent, (std::vector<Message>{daily(false)}));
    EXPECT_EQ(f.preferences->boolValue(UsageCounts::firstScanPendingKey), true);
    // The activation in flight sends the pending count once its own is done.
    released = true;
    // The sender sees the flag at its next 10 ms tick and completes, which lets the activation go
    // on to the pending scan.
    QCoro::waitFor(std::move(opening));
    EXPECT_EQ(f.sent, (std::vector<Message>{daily(false), firstScan}));
    EXPECT_EQ(f.preferences->value(UsageCounts::firstScanPendingKey), std::nullopt);
}

// What the Settings switch shows and what every sentence about the counts
// says come from the build's destination and the stored choice together.
TEST(UsageCountsTest, theSettingDecidesTheSwitchAndEverySentence)
{
    const QUrl destination("https://counts.example/api/app-event");
    struct Case {
        const char* name;
        std::optional<QUrl> destination;
        std::optional<bool> stored;
        bool sends;
        bool canChange;
        const char* note;
        const char* statement;
        const char* policy;
    };
    // The second row shows that a stored yes sends nothing without a destination. The third shows
    // that an undecided user counts as on once there is one. The policy text is the same in the
    // last two rows, because it describes the rule and not the current choice.
    const Case cases[] = {
        {"no destination, undecided", std::nullopt, std::nullopt, false, false,
         "without a place to send usage counts", "this copy sends no usage counts",
         "No usage counts"},
        {"no destination, once chosen on", std::nullopt, true, false, false,
         "without a place to send usage counts", "this copy sends no usage counts",
         "No usage counts"},
        {"a destination, undecided", destination, std::nullopt, true, true,
         "Korvane sends anonymous counts", "Unless you turn them off in Settings",
         "unless you turn them off in Settings"},
        {"a destination, turned off", destination, false, false, true,
         "Usage counts are off, so Korvane sends none.", "You turned off anonymous usage counts",
         "unless you turn them off in Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // choiceOf turns the stored value, which may be missing, into the plain yes or no that the
        // setting holds.
        const UsageCountsSetting setting{c.destination, UsageCountsSetting::choiceOf(c.stored)};
        EXPECT_EQ(setting.sends(), c.sends);
        EXPECT_EQ(setting.canChange(), c.canChange);
        EXPECT_NE(setting.switchNote().find(c.note), std::string::npos) << setting.switchNote();
        EXPECT_NE(setting.statement().find(c.statement), std::string::npos) << setting.statement();
        EXPECT_NE(setting.policySentence().find(c.policy), std::string::npos)
            << setting.policySentence();
        // No sentence says counts go out where none do.
        if (!c.sends) {
            // The positive checks above would still pass if a sentence made both claims, so the
            // opposite claim is ruled out separately.
            EXPECT_EQ(setting.statement().find("Korvane sends anonymous usage counts"),
                      std::string::npos);
            EXPECT_EQ(setting.switchNote().find("Korvane sends anonymous counts"),
                      std::string::npos);
        }
    }
}

TEST(UsageCountsTest, bodies)
{
    // The returning field appears even when it is false, and is left out only for events without a
    // value, as the next check shows.
    EXPECT_EQ(UsageCounts::body(daily(false), "1.2"),
              R"({"event":"used_today","returning":false,"version":"1.2"})");
    EXPECT_EQ(UsageCounts::body(firstOpen, "1.2"), R"({"event":"first_open","version":"1.2"})");
}

// A one-request HTTP server on 127.0.0.1 answering with `status`.
class OneShotServer {
public:
    explicit OneShotServer(int status)
    {
        // No port is given, so the system picks a free one; url reads it back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this, status] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, status] {
                // A request can arrive in pieces, so the bytes are collected and the whole text is
                // looked at again at each arrival.
                request += socket->readAll();
                const qsizetype end = request.indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                // 16 is the length of "Content-Length: "; the number runs from there to the
                // carriage return. A request without that header is taken to have no body.
                const qsizetype length = request.indexOf("Content-Length: ") >= 0
                                             ? request.mid(request.indexOf("Content-Length: ") + 16)
                                                   .split('\r')
                                                   .front()
                                                   .toLongLong()
                                             : 0;
                // The 4 stands for the blank line that ends the headers. With the headers ending
                // at 100 and a body of 30, the answer waits until 134 bytes are in, so the tests
                // can compare the whole body.
                if (request.size() < end + 4 + length) {
                    return;
                }
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " X\r\nContent-Length: 0\r\nSet-Cookie: id=1\r\n"
                              "Connection: close\r\n\r\n");
                // Closes only after the answer has been written out.
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const
    {
        return QUrl("http://127.0.0.1:" + QString::number(server.serverPort()) + "/api/app-event");
    }

    QTcpServer server;
    QByteArray request;
};

TEST(UsageCountsPostTest, deliveredOnlyOn204)
{
    for (const auto& [status, delivered] :
         std::vector<std::pair<int, bool>>{{204, true}, {200, false}, {500, false}}) {
        OneShotServer server(status);
        // Client and server share this thread; waiting in an event loop is what lets the server
        // answer.
        const bool result = QCoro::waitFor(UsageCounts::post(daily(true), server.url(), "1.2"));
        EXPECT_EQ(result, delivered) << status;
        // The request does not depend on the answer, so its contents are checked for one status.
        if (status == 204) {
            EXPECT_TRUE(server.request.startsWith("POST /api/app-event HTTP/1.1\r\n"));
            EXPECT_TRUE(server.request.contains("Content-Type: application/json\r\n"));
            EXPECT_TRUE(server.request.contains("User-Agent: Korvane/1.2\r\n"));
            EXPECT_TRUE(server.request.endsWith(
                R"({"event":"used_today","returning":true,"version":"1.2"})"));
        }
    }
    // No server, and addresses that are not https (other than this machine).
    OneShotServer closed(204);
    // Read before closing, because a server that no longer listens has no port to report.
    const QUrl gone = closed.url();
    closed.server.close();
    EXPECT_FALSE(QCoro::waitFor(UsageCounts::post(firstOpen, gone, "1")));
    EXPECT_FALSE(QCoro::waitFor(
        UsageCounts::post(firstOpen, QUrl("http://example.com/api/app-event"), "1")));
    EXPECT_FALSE(QCoro::waitFor(UsageCounts::post(firstOpen, QUrl("not an address"), "1")));
}

} // namespace
} // namespace korvane::app::usage_counts_test
