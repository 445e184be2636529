#include "records/AppUninstallRejection.h"
#include "records/ApplicationExternalComponent.h"
#include "records/InstalledApplication.h"

#include <gtest/gtest.h>

namespace korvane::application_tool_records_test {
namespace {

ApplicationDataItem item(ApplicationDataKind kind, std::int64_t allocated, bool partial = false)
{
    return ApplicationDataItem{kind, "/h/Library/x", allocated * 2, allocated, 1, partial};
}

TEST(InstalledApplicationTest, sumsAllocatedBytesByCacheAndOther)
{
    InstalledApplication application;
    application.applicationBytes = 1000;
    EXPECT_EQ(application.cacheBytes(), 0);
    EXPECT_EQ(application.nonCacheDataBytes(), 0);
    EXPECT_EQ(application.totalBytes(), 1000);

    application.dataItems = {
        item(ApplicationDataKind::cache, 40, true), item(ApplicationDataKind::preferences, 4),
        item(ApplicationDataKind::cache, 60), item(ApplicationDataKind::webData, 6)};
    EXPECT_EQ(application.cacheBytes(), 100);
    EXPECT_EQ(application.nonCacheDataBytes(), 10);
    EXPECT_EQ(application.totalBytes(), 1110);

    application.applicationBytes = std::numeric_limits<std::int64_t>::max() - 5;
    EXPECT_EQ(application.totalBytes(), std::numeric_limits<std::int64_t>::max());
}

TEST(AppUninstallRejectionTest, everyReasonHasItsKindAndCodeInOrder)
{
    using R = AppUninstallRejection::Reason;
    const std::vector<std::pair<R, OperationFailureKind>> table{
        {R::pathsNotReviewed, OperationFailureKind::notAttempted},
        {R::systemApplication, OperationFailureKind::protectedItem},
        {R::protectedApplication, OperationFailureKind::protectedItem},
        {R::currentlyRunning, OperationFailureKind::applicationRunning},
        {R::invalidApplication, OperationFailureKind::validationFailed},
        {R::invalidSupportPath, OperationFailureKind::validationFailed},
        {R::externalComponentsNotAcknowledged, OperationFailureKind::notAttempted},
        {R::administratorNeededInFolder, OperationFailureKind::parentNotWritable},
    };
    std::int64_t code = 101;
    for (const auto& [reason, kind] : table) {
        const AppUninstallRejection rejection{reason, {}};
        const OperationFailure failure = rejection.operationFailure();
        EXPECT_EQ(failure.kind, kind) << code;
        EXPECT_EQ(failure.code, code++);
        EXPECT_EQ(failure.domain, "app.korvane.Korvane.AppUninstaller");
        EXPECT_EQ(failure.localizedDescription, rejection.message());
        EXPECT_FALSE(failure.recoverySuggestion);
        EXPECT_FALSE(rejection.message().empty());
    }
}

TEST(AppUninstallRejectionTest, supportPathIsInTheMessageAndTheIdentity)
{
    const auto rejection = AppUninstallRejection::invalidSupportPath("/h/Library/Caches/a.b");
    EXPECT_EQ(rejection.message(), "A support item failed validation: /h/Library/Caches/a.b");
    EXPECT_EQ(rejection.operationFailure().code, 106);
    EXPECT_NE(rejection, AppUninstallRejection::invalidSupportPath("/h/Library/Caches/a.c"));
    EXPECT_EQ(rejection, AppUninstallRejection::invalidSupportPath("/h/Library/Caches/a.b"));
}

TEST(ApplicationExternalComponentTest, identityAndCodec)
{
    using Kind = ApplicationExternalComponent::Kind;
    const ApplicationExternalComponent helper{Kind::privilegedHelper, "com.acme.helper"};
    const ApplicationExternalComponent service{Kind::backgroundService, "com.acme.helper"};
    EXPECT_EQ(helper.id(), "privilegedHelper:com.acme.helper");
    EXPECT_NE(helper.id(), service.id());

    const Json json = toJson(helper);
    EXPECT_EQ(json["kind"], Json("privilegedHelper"));
    EXPECT_EQ(decodeJsonText<ApplicationExternalComponent>(jsonText(json)), helper);

    EXPECT_FALSE(decodeJsonText<ApplicationExternalComponent>(R"({"kind":"plugin","detail":"x"})"));
    EXPECT_FALSE(decodeJsonText<ApplicationExternalComponent>(R"({"kind":"kernelExtension"})"));
    EXPECT_FALSE(decodeJsonText<ApplicationExternalComponent>(R"({"detail":"x"})"));
    for (const Kind kind : allCases<Kind>()) {
        EXPECT_FALSE(title(kind).empty());
        EXPECT_FALSE(explanation(kind).empty());
    }
}

} // namespace
} // namespace korvane::application_tool_records_test
