#include "entry/SingleInstance.h"

#include "PrivateBus.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::app::single_instance_test {
namespace {

QDBusConnection noBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                         QStringLiteral("no-bus"));
}

// Without any session bus the rule holds: the copy that holds the lock is the
// running one, a later copy (here a second object of this process, whose own
// descriptor of the lock is refused as another process's would be) learns
// that and brings the first to the front through its socket.
TEST(SingleInstanceTest, withoutABusALaterCopyFindsTheFirstAndBringsItForward)
{
    korvane::testing::TempDir dir;
    const std::string lock = (dir / "app.korvane.Korvane.lock").string();
    {
        SingleInstance first(noBus(), lock);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        SingleInstance second(noBus(), lock);
        EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
        EXPECT_TRUE(second.activateOther());
        EXPECT_EQ(activated.count(), 1);

        // Another process meets the same lock.
        EXPECT_EQ(korvane::testing::runInChildProcess([&] {
                      auto held = InstanceLock::hold(lock);
                      return std::string(!held && held.error() == EWOULDBLOCK ? "held" : "free");
                  }),
                  "held");
    }
    // Gone with its copy: the next one runs, and no copy answers before.
    SingleInstance later(noBus(), lock);
    EXPECT_FALSE(later.activateOther());
    EXPECT_EQ(later.claim(), SingleInstance::Claim::first);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

// With a bus, the running copy also owns the name and answers the desktop's
// activation there; a later copy still goes by the lock.
TEST(SingleInstanceTest, theRunningCopyAnswersTheDesktopOnTheBus)
{
    testing::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    korvane::testing::TempDir dir;
    const std::string lock = (dir / "lock").string();
    SingleInstance first(bus.connect(), lock);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    QSignalSpy settings(&first, &SingleInstance::settingsRequested);

    QDBusConnection desktop = bus.connect();
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QString::fromLatin1(SingleInstance::serviceName),
        QString::fromLatin1(SingleInstance::objectPath),
        QString::fromLatin1(SingleInstance::interfaceName), QStringLiteral("ActivateAction"));
    activate << QStringLiteral("preferences") << QVariantList() << QVariantMap();
    EXPECT_EQ(desktop.call(activate, QDBus::BlockWithGui, 5000).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(settings.count(), 1);

    SingleInstance second(bus.connect(), lock);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
    EXPECT_TRUE(second.activateOther());
    EXPECT_EQ(activated.count(), 1);
}

// The bus name held by another program keeps no copy from running: the lock
// decides.
TEST(SingleInstanceTest, aBusNameOwnedByAnotherProgramIsNoCopy)
{
    testing::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    QDBusConnection holder = bus.connect();
    ASSERT_EQ(holder.interface()
                  ->registerService(QString::fromLatin1(SingleInstance::serviceName))
                  .value(),
              QDBusConnectionInterface::ServiceRegistered);
    korvane::testing::TempDir dir;
    SingleInstance alone(bus.connect(), (dir / "lock").string());
    EXPECT_EQ(alone.claim(), SingleInstance::Claim::first);
}

} // namespace
} // namespace korvane::app::single_instance_test
