// Scheduled checks with an injected clock, and the power profile and sleep
// signals from fake services on a private bus.

#include "system/ScheduledScanner.h"

#include "PrivateBus.h"
#include "system/PowerProfileMonitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace korvane::app::scheduled_scanner_test {
namespace {

using Result = ScheduledScanner::Result;

void settle(int milliseconds = 200)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

struct Fixture {
    double now = 1000;
    int runs = 0;
    Result answer = Result::finished;
    ScheduledScanner scanner{[this] { return now; }};

    ScheduledScanner::Handler handler()
    {
        return [this]() -> QCoro::Task<Result> {
            ++runs;
            co_return answer;
        };
    }
};

TEST(ScheduledScannerTest, hoursBelowOneScheduleNothingAndCancelTheEarlierSchedule)
{
    for (const std::int64_t hours : {0, -3}) {
        Fixture f;
        f.scanner.schedule(6, f.handler());
        ASSERT_TRUE(f.scanner.isArmed());
        f.scanner.schedule(hours, f.handler());
        EXPECT_FALSE(f.scanner.isArmed()) << hours;
        EXPECT_EQ(f.scanner.nextDue(), std::nullopt);
        f.now += 100 * 3600;
        f.scanner.checkDue();
        settle(50);
        EXPECT_EQ(f.runs, 0) << hours;
    }
}

TEST(ScheduledScannerTest, runsOncePerIntervalWithinTheTolerance)
{
    Fixture f;
    f.scanner.schedule(6, f.handler());
    EXPECT_EQ(f.scanner.interval(), 21600);
    EXPECT_EQ(f.scanner.tolerance(), 3240);
    const double due = *f.scanner.nextDue();
    EXPECT_GE(due, 1000 + 21600 - 3240);
    EXPECT_LE(due, 1000 + 21600 + 3240);

    f.now = due - 1;
    f.scanner.checkDue();
    settle(50);
    EXPECT_EQ(f.runs, 0);
    f.now = due;
    f.scanner.checkDue();
    f.scanner.checkDue(); // already running or rearmed: not twice
    settle(50);
    EXPECT_EQ(f.runs, 1);
    // Rearmed from the end of the check.
    EXPECT_GE(*f.scanner.nextDue(), due + 21600 - 3240);

    // A second schedule replaces the first: one active schedule only.
    f.scanner.schedule(1, f.handler());
    EXPECT_EQ(f.scanner.interval(), 3600);
    f.now += 3600 * 1.2;
    f.scanner.checkDue();
    settle(50);
    EXPECT_EQ(f.runs, 2);
}

TEST(ScheduledScannerTest, aDeferredCheckIsReportedAndTheScheduleGoesOn)
{
    Fixture f;
    std::vector<bool> ended;
    QObject::connect(&f.scanner, &ScheduledScanner::checkEnded,
                     [&](bool deferred) { ended.push_back(deferred); });
    f.answer = Result::deferred;
    f.scanner.schedule(2, f.handler());
    f.now = *f.scanner.nextDue();
    f.scanner.checkDue();
    settle(50);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_TRUE(f.scanner.nextDue().has_value());
}

// Fake logind and power-profile services.
class FakeSystemServices : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
    Q_PROPERTY(QString PerformanceDegraded READ performanceDegraded)
public:
    explicit FakeSystemServices(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    void prepareForSleep(bool sleeping)
    {
        auto signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << sleeping;
        m_bus.send(signal);
    }
    void setProfile(const QString& profile, const QString& degraded)
    {
        properties = {{"ActiveProfile", profile}, {"PerformanceDegraded", degraded}};
        auto signal =
            QDBusMessage::createSignal(PowerProfileMonitor::objectPath,
                                       "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << QString("net.hadess.PowerProfiles") << properties << QStringList();
        m_bus.send(signal);
    }

    QString activeProfile() const { return properties["ActiveProfile"].toString(); }
    QString performanceDegraded() const { return properties["PerformanceDegraded"].toString(); }

    QVariantMap properties{{"ActiveProfile", "balanced"}, {"PerformanceDegraded", ""}};

private:
    QDBusConnection m_bus;
};

class ScheduledScannerBusTest : public ::testing::Test {
protected:
    testing::PrivateBus bus;
    QDBusConnection serviceBus{QString()};
    std::unique_ptr<FakeSystemServices> services;

    void SetUp() override
    {
        if (!bus.isRunning()) {
            GTEST_SKIP() << "dbus-daemon could not be started (the dbus package is missing)";
        }
        serviceBus = bus.connect("services");
        services = std::make_unique<FakeSystemServices>(serviceBus);
        ASSERT_TRUE(serviceBus.registerObject(PowerProfileMonitor::objectPath, services.get(),
                                              QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(serviceBus.registerService(PowerProfileMonitor::serviceName));
        ASSERT_TRUE(serviceBus.registerService("org.freedesktop.login1"));
    }
};

TEST_F(ScheduledScannerBusTest, aCheckDueDuringSleepRunsOnWaking)
{
    Fixture f;
    f.scanner.watchSleep(bus.connect("scanner"));
    f.scanner.schedule(6, f.handler());
    services->prepareForSleep(true);
    f.now += 9 * 3600; // the boot clock counted the night
    settle();
    EXPECT_EQ(f.runs, 0);
    services->prepareForSleep(false);
    settle();
    EXPECT_EQ(f.runs, 1);
}

TEST_F(ScheduledScannerBusTest, aDeferredCheckResumesWhenThePowerSaverIsSwitchedOff)
{
    services->properties = {{"ActiveProfile", "power-saver"}, {"PerformanceDegraded", ""}};
    PowerProfileMonitor monitor(bus.connect("monitor"));
    monitor.start();
    settle();
    ASSERT_TRUE(monitor.isPowerSaver());

    // The model's side, in short: a check waits while energy is saved, and
    // the monitor's change resumes it.
    Fixture f;
    bool waiting = false;
    int scans = 0;
    const auto check = [&] {
        if (monitor.isPowerSaver() || monitor.heat() == PowerProfileMonitor::Heat::serious) {
            waiting = true;
            return Result::deferred;
        }
        waiting = false;
        ++scans;
        return Result::finished;
    };
    f.scanner.schedule(6, [&]() -> QCoro::Task<Result> { co_return check(); });
    QObject::connect(&monitor, &PowerProfileMonitor::changed, [&] {
        if (waiting) {
            check();
        }
    });
    f.now = *f.scanner.nextDue();
    f.scanner.checkDue();
    settle(50);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(scans, 0);

    services->setProfile("balanced", "high-operating-temperature");
    settle();
    EXPECT_EQ(monitor.heat(), PowerProfileMonitor::Heat::serious);
    EXPECT_TRUE(waiting);
    services->setProfile("balanced", "lap-detected");
    settle();
    EXPECT_EQ(monitor.heat(), PowerProfileMonitor::Heat::fair);
    EXPECT_FALSE(waiting);
    EXPECT_EQ(scans, 1);
}

TEST(PowerProfileMonitorTest, withoutABusNothingIsSavedOrHot)
{
    PowerProfileMonitor monitor(QDBusConnection(QString("none")));
    monitor.start();
    EXPECT_FALSE(monitor.isPowerSaver());
    EXPECT_EQ(monitor.heat(), PowerProfileMonitor::Heat::nominal);
}

} // namespace
} // namespace korvane::app::scheduled_scanner_test

#include "ScheduledScannerTest.moc"
