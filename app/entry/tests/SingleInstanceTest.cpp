#include "entry/SingleInstance.h"

#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::app::single_instance_test {
namespace {

TEST(SingleInstanceTest, aSecondCopyActivatesTheFirst)
{
    testing::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    SingleInstance first(bus.connect());
    EXPECT_EQ(first.otherRunningInstance(), std::nullopt);
    ASSERT_TRUE(first.claim());
    // The owner is this very process: it is no other copy.
    EXPECT_EQ(first.otherRunningInstance(), std::nullopt);

    // A second copy: another process of the same executable. This process
    // plays both, so the second one names some other process as itself.
    SingleInstance second(bus.connect(), ::getppid());
    EXPECT_FALSE(second.claim());
    EXPECT_EQ(second.otherRunningInstance(), ::getpid());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    EXPECT_TRUE(second.activateOther());
    EXPECT_EQ(activated.count(), 1);
}

TEST(SingleInstanceTest, anOwnerOfAnotherProgramIsNoCopy)
{
    testing::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    // The name held by another connection of this process, seen from a
    // process that runs another program (its parent, the test runner's shell
    // or ctest) as its own process.
    QDBusConnection holder = bus.connect();
    ASSERT_EQ(holder.interface()
                  ->registerService(QString::fromLatin1(SingleInstance::serviceName))
                  .value(),
              QDBusConnectionInterface::ServiceRegistered);
    EXPECT_FALSE(SingleInstance::sameExecutable(::getpid(), ::getppid()));
    EXPECT_TRUE(SingleInstance::sameExecutable(::getpid(), ::getpid()));
}

TEST(SingleInstanceTest, withoutABusEveryCopyRunsAlone)
{
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                                       QStringLiteral("no-bus")));
    EXPECT_FALSE(alone.claim());
    EXPECT_EQ(alone.otherRunningInstance(), std::nullopt);
    EXPECT_FALSE(alone.activateOther());
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
} // namespace korvane::app::single_instance_test
