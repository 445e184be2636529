#include "entry/SingleInstance.h"

#include "PrivateBus.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentOverride.h"
#include "testing/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::app::single_instance_test {
namespace {

namespace fs = std::filesystem;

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

// A lock whose folder's path is too long for a socket's address (107 bytes):
// the running copy listens in its private runtime folder and writes there
// in the lock, so a later copy with another runtime folder (or none) still
// finds it. With no folder that fits, the copy runs without listening, and a
// later one still learns that it runs.
TEST(SingleInstanceTest, aLockTooDeepForASocketStillLeadsToTheRunningCopy)
{
    korvane::testing::TempDir dir;
    const fs::path deep = dir / std::string(120, 'd');
    fs::create_directories(deep);
    const std::string lock = (deep / "app.korvane.Korvane.lock").string();
    const fs::path runtime = dir / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    korvane::testing::EnvironmentOverride environment;
    {
        environment.set("XDG_RUNTIME_DIR", runtime.string());
        SingleInstance first(noBus(), lock);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        EXPECT_EQ(SingleInstance::runningCopysSocket(lock),
                  (runtime / "app.korvane.Korvane.socket").string());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        environment.unset("XDG_RUNTIME_DIR");
        SingleInstance second(noBus(), lock);
        EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
        EXPECT_TRUE(second.activateOther());
        EXPECT_EQ(activated.count(), 1);
    }
    environment.unset("XDG_RUNTIME_DIR");
    SingleInstance alone(noBus(), lock);
    ASSERT_EQ(alone.claim(), SingleInstance::Claim::first);
    EXPECT_EQ(SingleInstance::runningCopysSocket(lock), "") << "the stale note is gone";
    SingleInstance later(noBus(), lock);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::another);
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
