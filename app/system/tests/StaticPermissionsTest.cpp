/*
 * Checks an in-memory permission object that starts from a given PermissionState: a reading
 * returns that state, a request answers granted and changes later readings, and the login switch
 * writes its own field both ways. Coroutine results are taken synchronously through await, so each
 * step sees the effect of the one before. The silent scheduler is checked in the same way to
 * accept calls and report that nothing was posted.
 */
#include "system/StaticPermissions.h"

#include "system/NotificationScheduling.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace korvane::app::static_permissions_test {
namespace {

// Takes the task by value because it is moved into waitFor, which returns once the coroutine has
// finished.
template <class T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

TEST(StaticPermissionsTest, requestsSucceedAndAreRememberedForLaterReadings)
{
    PermissionState limited;
    limited.fullDiskAccess = PermissionStatus::notGranted;
    limited.downloadsAccess = PermissionStatus::notRequested;
    limited.notifications = PermissionStatus::denied;
    StaticPermissions permissions(limited);
    EXPECT_EQ(await(permissions.currentState()), limited);

    EXPECT_EQ(await(permissions.requestDownloadsAccess()), PermissionStatus::granted);
    EXPECT_EQ(await(permissions.requestNotificationAuthorization()), PermissionStatus::granted);
    ASSERT_TRUE(permissions.setOpensAtLogin(true));
    auto state = await(permissions.currentState());
    EXPECT_EQ(state.downloadsAccess, PermissionStatus::granted);
    EXPECT_EQ(state.notifications, PermissionStatus::granted);
    EXPECT_EQ(state.openAtLogin, PermissionStatus::granted);
    // Nothing asked for this one, so it keeps its starting value: a request changes just its own
    // field.
    EXPECT_EQ(state.fullDiskAccess, PermissionStatus::notGranted);
    ASSERT_TRUE(permissions.setOpensAtLogin(false));
    EXPECT_EQ(await(permissions.currentState()).openAtLogin, PermissionStatus::notGranted);
}

TEST(SilentNotificationSchedulerTest, postsNothingAndReportsTheDropAsNotPosted)
{
    SilentNotificationScheduler silent;
    QCoro::waitFor(silent.postStorageAlert({}));
    EXPECT_FALSE(await(silent.postFreeSpaceDrop("Free space dropped", "body")));
}

} // namespace
} // namespace korvane::app::static_permissions_test
