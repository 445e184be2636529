// Notifications against a fake notification server on a private bus, and the
// routing of the user's answers.

#include "PrivateBus.h"
#include "system/DesktopNotifications.h"
#include "system/LiveNotificationScheduler.h"
#include "system/NotificationAuthorization.h"
#include "system/NotificationResponses.h"
#include "system/Preferences.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace korvane::app::notifications_test {

// The server side of org.freedesktop.Notifications, recording what it got.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Holds the arguments of one Notify call that the tests compare. The application name, body
    // and timeout are dropped.
    struct Notice {
        quint32 replaces = 0;
        QString summary;
        QStringList actions;
        QString appIcon;
        QString desktopEntry;
    };
    // Kept in order of arrival, so the test reads it by position: notices[2] is the third call.
    std::vector<Notice> notices;
    // The first new notice gets 41 and the next 42, the numbers the tests expect. An id of 0 must
    // not be handed out, because a replaces id of 0 stands for a new notice.
    quint32 nextID = 41;

public slots:
    // Qt derives the D-Bus signature of the method from these parameter types. Changing one, such
    // as quint32 to int, would stop the client's call from matching.
    quint32 Notify(const QString&, quint32 replacesID, const QString& appIcon,
                   const QString& summary, const QString&, const QStringList& actions,
                   const QVariantMap& hints, qint32)
    {
        // The values follow the order of Notice's fields, not that of the parameters. A missing
        // desktop-entry hint becomes an empty string and so fails the comparison.
        notices.push_back(
            {replacesID, summary, actions, appIcon, hints.value("desktop-entry").toString()});
        // A replacement keeps its id and leaves nextID alone. Calls that replace 0, 0, 41, 42 and
        // 0 are answered with 41, 42, 41, 42 and 43.
        return replacesID != 0 ? replacesID : nextID++;
    }
    QStringList GetCapabilities() { return {"actions", "body"}; }
};

namespace {

using testing::PrivateBus;

// The bus stamps a signal with the unique name of the sending connection, so the choice of `from`
// decides whose answer the client sees.
void emitActionInvoked(QDBusConnection& from, quint32 id, const QString& key)
{
    // The signal names no destination, so it is a broadcast that reaches whoever has subscribed to
    // it.
    auto signal = QDBusMessage::createSignal(DesktopNotifications::objectPath,
                                             DesktopNotifications::serviceName, "ActionInvoked");
    // The order and types matter: an unsigned id, then a string key.
    signal << id << key;
    from.send(signal);
}

// Lets queued bus traffic arrive.
void settle(int milliseconds = 300)
{
    QElapsedTimer timer;
    timer.start();
    // Runs for the full time even when traffic comes sooner, because the tests also use it to show
    // that nothing arrives. A plain sleep would not do, since queued events are handled only while
    // the event loop runs.
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Puts a server and a client on one private bus, each with its own connection and so its own
// sender name. Members are destroyed in reverse order: the client goes first and the bus last, so
// the daemon outlives what talks to it.
class NotificationsTest : public ::testing::Test {
protected:
    PrivateBus bus;
    FakeNotificationServer server;
    // QDBusConnection has no default constructor, so this one is built from a name and replaced in
    // SetUp once the bus is known to run.
    QDBusConnection serverBus{QString()};
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<DesktopNotifications> client;

    void SetUp() override
    {
        // Has to come before any connect: without a daemon there is no address to connect to.
        if (!bus.isRunning()) {
            GTEST_SKIP() << "dbus-daemon could not be started (the dbus package is missing)";
        }
        serverBus = bus.connect("server");
        // Publishes the slots under the interface named in Q_CLASSINFO. The connection does not
        // own the server object, which stays a member of the fixture.
        ASSERT_TRUE(serverBus.registerObject(DesktopNotifications::objectPath, &server,
                                             QDBusConnection::ExportAllSlots));
        // The name is claimed after the object is registered, so whoever finds the service on the
        // bus also finds its object.
        ASSERT_TRUE(serverBus.registerService(DesktopNotifications::serviceName));
        client = std::make_shared<DesktopNotifications>(bus.connect("client"));
    }
};

TEST_F(NotificationsTest, postsOnlyWithConsentAndReplacesTheEarlierNoticeOfTheSameRequest)
{
    // The scheduler shares the fixture's preferences, so consent given or withdrawn further down
    // reaches it without building a new one.
    LiveNotificationScheduler scheduler(client, preferences);
    const auto alert = BudgetNotification{*Uuid::fromText("6F0A1C52-1D7E-4B5B-9E4A-2F3C4D5E6F70"),
                                          "Home is full", "Over 100 GB"};
    // Not asked yet: nothing posted.
    QCoro::waitFor(scheduler.postStorageAlert(alert));
    // The free-space post reports whether it was shown. The storage alert's result is not looked
    // at, so the empty list of notices is the proof for that one.
    EXPECT_FALSE(QCoro::waitFor(scheduler.postFreeSpaceDrop("Dropped", "5 GB less")));
    EXPECT_TRUE(server.notices.empty());

    ASSERT_EQ(NotificationAuthorization::request(*preferences, true), PermissionStatus::granted);
    // Five posts follow: alert, drop, alert, drop, other alert. The server answers them with 41,
    // 42, 41, 42 and 43.
    QCoro::waitFor(scheduler.postStorageAlert(alert));
    EXPECT_TRUE(QCoro::waitFor(scheduler.postFreeSpaceDrop("Dropped", "5 GB less")));
    QCoro::waitFor(scheduler.postStorageAlert(alert));
    EXPECT_TRUE(QCoro::waitFor(scheduler.postFreeSpaceDrop("Dropped again", "more")));
    // Differs from the first alert in its id alone, which shows that replacement goes by the
    // request and not by its text.
    auto other = alert;
    other.budgetID = *Uuid::fromText("00000000-0000-4000-8000-000000000001");
    QCoro::waitFor(scheduler.postStorageAlert(other));

    // An assertion, not an expectation, since the lines below index up to the fifth notice.
    ASSERT_EQ(server.notices.size(), 5u);
    EXPECT_EQ(server.notices[0].replaces, 0u);
    EXPECT_EQ(server.notices[1].replaces, 0u);
    EXPECT_EQ(server.notices[2].replaces, 41u); // the alert's earlier notice
    EXPECT_EQ(server.notices[3].replaces, 42u); // the earlier drop
    EXPECT_EQ(server.notices[4].replaces, 0u);  // another alert is a notice of its own
    // The list is flat, each key followed by its label, so these eight strings are four actions.
    EXPECT_EQ(server.notices[0].actions,
              (QStringList{"default", "", "KORVANE_SNOOZE", "Snooze for a Week", "KORVANE_DISABLE",
                           "Turn Off This Alert", "KORVANE_CHANGE_LIMIT", "Change Limit…"}));
    // The desktop shows the installed application's icon and entry.
    for (const auto& notice : server.notices) {
        EXPECT_EQ(notice.appIcon, "app.korvane.Korvane");
        EXPECT_EQ(notice.desktopEntry, "app.korvane.Korvane");
    }
    // The client finds the server's id by the request's identifier. Both ids are unchanged after
    // the second round, because a replacement keeps the number it replaced.
    EXPECT_EQ(client->serverID("free-space-drop"), 42u);
    EXPECT_EQ(client->serverID("budget-" + alert.budgetID.text()), 41u);

    // Consent withdrawn: nothing more is posted.
    preferences->setValue(NotificationAuthorization::consentKey, false);
    // The same scheduler posted a moment ago, so this shows that consent is looked up for each
    // post and not remembered.
    EXPECT_FALSE(QCoro::waitFor(scheduler.postFreeSpaceDrop("Dropped", "")));
    EXPECT_EQ(server.notices.size(), 5u);
}

TEST_F(NotificationsTest, answersComeOnlyFromTheServerThatTookTheNotice)
{
    std::vector<NotificationResponse> responses;
    client->setResponseHandler([&](const NotificationResponse& r) { responses.push_back(r); });
    NotificationRequest request = LiveNotificationScheduler::freeSpaceDropRequest("Dropped", "");
    // Posts through the client directly. Consent is the scheduler's concern, so this test grants
    // none.
    ASSERT_TRUE(QCoro::waitFor(client->post(request)));
    const quint32 id = *client->serverID("free-space-drop");

    auto stranger = bus.connect("stranger");
    // The id and the key are both valid here. The sender is the one thing that differs, so an
    // empty list shows that the sender decided.
    emitActionInvoked(stranger, id, "KORVANE_DROP_TURN_OFF");
    settle();
    EXPECT_TRUE(responses.empty());

    emitActionInvoked(serverBus, id, "KORVANE_DROP_SHOW");
    // Sent after the valid answer: with id 41 this is 141, which the server never gave out. One
    // response in total shows that it was dropped.
    emitActionInvoked(serverBus, id + 100, "default"); // not ours
    settle();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].actionIdentifier, "KORVANE_DROP_SHOW");
    // The signal carries just the number and the key. The request's identifier and user info have
    // to come from what the client kept when it posted.
    EXPECT_EQ(responses[0].requestIdentifier, "free-space-drop");
    EXPECT_EQ(responses[0].userInfo, (std::map<std::string, std::string>{{"freeSpaceDrop", "1"}}));
}

TEST(NotificationServerPresenceTest, noBusOrNoServerMeansNoAndIsQuick)
{
    // Names a connection that was never opened, so both calls must fail by themselves instead of
    // waiting for a bus.
    DesktopNotifications disconnected(QDBusConnection(QString("not connected")));
    EXPECT_FALSE(QCoro::waitFor(disconnected.isServerPresent()));
    EXPECT_FALSE(QCoro::waitFor(disconnected.post({})));

    PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    // This bus works, but nobody on it owns the notification service's name.
    DesktopNotifications lonely(bus.connect("lonely"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(QCoro::waitFor(lonely.isServerPresent()));
    EXPECT_FALSE(
        QCoro::waitFor(lonely.post(LiveNotificationScheduler::freeSpaceDropRequest("a", "b"))));
    // Two calls were timed. Staying under two full timeouts means that at least one of them
    // answered before its own ran out.
    EXPECT_LT(timer.elapsed(), 2 * DesktopNotifications::callTimeout.count());
}

TEST(NotificationAuthorizationTest, consentAndServerTogether)
{
    MemoryPreferences preferences;
    EXPECT_EQ(NotificationAuthorization::status(preferences, true), PermissionStatus::notRequested);
    EXPECT_EQ(NotificationAuthorization::request(preferences, false), PermissionStatus::denied);
    // The request without a server was denied but left no trace: the user still counts as not
    // asked and can be asked again.
    EXPECT_EQ(NotificationAuthorization::status(preferences, true), PermissionStatus::notRequested);
    EXPECT_EQ(NotificationAuthorization::request(preferences, true), PermissionStatus::granted);
    EXPECT_EQ(NotificationAuthorization::status(preferences, true), PermissionStatus::granted);
    // Consent is stored by now, yet it is not enough by itself: without a server the status is
    // denied.
    EXPECT_EQ(NotificationAuthorization::status(preferences, false), PermissionStatus::denied);
}

// Records what the handlers did, in order.
class RecordingTarget : public NotificationResponseTarget {
public:
    bool model = true;
    bool update = false;
    // The table below compares this list whole, so a missing, extra or reordered call fails a
    // case.
    std::vector<std::string> calls;

    // The two queries are not recorded, so the expected lists hold effects only.
    bool hasModel() const override { return model; }
    bool hasAvailableUpdate() const override { return update; }
    void showUpdate() override { calls.push_back("showUpdate"); }
    void showMainWindow() override { calls.push_back("showMainWindow"); }
    void activateApplication() override { calls.push_back("activate"); }
    void turnOffFreeSpaceDropWarnings() override { calls.push_back("dropWarningsOff"); }
    void showActivityHistory() override { calls.push_back("activityHistory"); }
    void handleStorageAlertAction(const Uuid& id, int action) override
    {
        calls.push_back("alert " + id.text() + " " + std::to_string(action));
    }
    void openAlertSettings() override { calls.push_back("alertSettings"); }
};

TEST(NotificationResponsesTest, routingPriorityAndHandlers)
{
    const std::string uuid = "6F0A1C52-1D7E-4B5B-9E4A-2F3C4D5E6F70";
    // The target records id.text(), so the expected strings use the same form instead of the
    // literal, whose letter case might differ.
    const std::string uuidText = Uuid::fromText(uuid)->text();
    struct Case {
        const char* name;
        std::map<std::string, std::string> info;
        std::string action;
        bool model;
        bool update;
        std::vector<std::string> expected;
    };
    // Taken together the cases fix the priority and the fallbacks. An update comes before a drop.
    // A drop key that differs in case counts as an unknown action and acts like a tap. The alert's
    // buttons become 0, 1 and 2, so a snooze is recorded as "alert <uuid> 0". Without a model the
    // alert's button does nothing, while a drop tap still shows the window but skips the history.
    const std::vector<Case> cases{
        {"update wins over drop",
         {{"update", "1.5"}, {"freeSpaceDrop", "1"}},
         "default",
         true,
         true,
         {"showUpdate"}},
        {"update without a known version",
         {{"update", "1.5"}},
         "default",
         true,
         false,
         {"showMainWindow"}},
        {"drop tap",
         {{"freeSpaceDrop", "1"}},
         "default",
         true,
         false,
         {"activityHistory", "showMainWindow", "activate"}},
        {"drop show",
         {{"freeSpaceDrop", "1"}},
         "KORVANE_DROP_SHOW",
         true,
         false,
         {"activityHistory", "showMainWindow", "activate"}},
        {"drop unknown action",
         {{"freeSpaceDrop", "1"}},
         "korvane_drop_turn_off",
         true,
         false,
         {"activityHistory", "showMainWindow", "activate"}},
        {"drop turn off stays in background",
         {{"freeSpaceDrop", "1"}},
         "KORVANE_DROP_TURN_OFF",
         true,
         false,
         {"dropWarningsOff"}},
        {"drop turn off without model",
         {{"freeSpaceDrop", "1"}},
         "KORVANE_DROP_TURN_OFF",
         false,
         false,
         {}},
        {"drop tap without model",
         {{"freeSpaceDrop", "1"}},
         "default",
         false,
         false,
         {"showMainWindow", "activate"}},
        {"alert snooze",
         {{"budgetID", uuid}},
         "KORVANE_SNOOZE",
         true,
         false,
         {"alert " + uuidText + " 0"}},
        {"alert disable",
         {{"budgetID", uuid}},
         "KORVANE_DISABLE",
         true,
         false,
         {"alert " + uuidText + " 1"}},
        {"alert change limit",
         {{"budgetID", uuid}},
         "KORVANE_CHANGE_LIMIT",
         true,
         false,
         {"alert " + uuidText + " 2"}},
        {"alert tap", {{"budgetID", uuid}}, "default", true, false, {"alertSettings", "activate"}},
        {"alert without model", {{"budgetID", uuid}}, "KORVANE_SNOOZE", false, false, {}},
        {"alert id not a UUID", {{"budgetID", "not-a-uuid"}}, "KORVANE_SNOOZE", true, false, {}},
        {"nothing known", {{"other", "x"}}, "default", true, true, {}},
    };
    for (const auto& c : cases) {
        // A fresh target for each case, so calls do not carry over into the next comparison.
        RecordingTarget target;
        target.model = c.model;
        target.update = c.update;
        handleNotificationResponse({c.action, c.info, "request"}, target);
        // An expectation lets the remaining cases run after a mismatch, and the name tells which
        // one failed.
        EXPECT_EQ(target.calls, c.expected) << c.name;
    }
}

} // namespace
} // namespace korvane::app::notifications_test

#include "NotificationsTest.moc"
