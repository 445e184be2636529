#include "CleanupTesting.h"
#include "cleanup/CleanupExecutor.h"
#include "cleanup/SystemTrash.h"
#include "platform/XdgTrash.h"
#include "platform/testing/FakeToolRunner.h"
#include "testing/FakeClock.h"

#include <gtest/gtest.h>

namespace korvane::cleanup_validation_test {
namespace {

using Kind = CleanupRejection::Kind;

CleanupExecutor executor(std::optional<std::string> developerDirectory)
{
    auto locations = std::make_shared<platform::XdgTrash>(
        platform::XdgTrash::Environment{"/home/ann", std::nullopt, 1000, {}});
    auto clock = std::make_shared<testing::FakeClock>();
    return CleanupExecutor(
        {PathValidator(PathContext{"/home/ann", std::nullopt, "/"}, 1000, locations),
         std::make_shared<SystemTrash>(std::make_shared<TrashMover>(locations, clock)),
         std::make_shared<platform::FakeToolRunner>(), std::move(developerDirectory),
         std::make_shared<testing::FakeVolumeInspector>(), "/", clock,
         std::make_shared<testing::MemoryJournal>()});
}

// A confirmed, reviewed, automatic Trash action with one target.
CleanupAction trashAction()
{
    CleanupAction action;
    action.id = "action:user.caches";
    action.rule = testing::cachesRule();
    action.title = "Remove Application caches";
    action.mechanism = CleanupMechanism::trash;
    action.targets = {testing::item("/home/ann/Library/Caches/x", 1)};
    action.safety.level = SafetyLevel::recoverable;
    action.safety.automaticCleanupAllowed = true;
    return action;
}

CleanupAction runtimeAction(std::string identifier)
{
    CleanupAction action = trashAction();
    action.mechanism = CleanupMechanism::simctlRuntimeDelete;
    action.rule.cleanup.mechanism = CleanupMechanism::simctlRuntimeDelete;
    action.targets[0].toolIdentifier = std::move(identifier);
    return action;
}

TEST(CleanupValidationTest, theFirstFailingCheckDecides)
{
    const std::string uuid = "0C7A2F41-5D3E-4F67-8A9B-1C2D3E4F5A6B";
    const CleanupConfirmation full{{"action:user.caches"}, true, true, Date{0}};
    struct Case {
        const char* name;
        std::function<void(CleanupAction&, CleanupConfirmation&)> change;
        std::optional<std::string> developer;
        std::optional<CleanupRejection> expected;
    };
    auto none = [](CleanupAction&, CleanupConfirmation&) {};
    const Case cases[] = {
        {"valid Trash action", none, std::nullopt, std::nullopt},
        {"unconfirmed, even when guided",
         [](CleanupAction& a, CleanupConfirmation& c) {
             a.mechanism = CleanupMechanism::guided;
             c.confirmedActionIDs = {"action:other"};
         },
         std::nullopt, CleanupRejection::of(Kind::notConfirmed)},
        {"not reviewed",
         [](CleanupAction&, CleanupConfirmation& c) { c.reviewedAffectedPaths = false; },
         std::nullopt, CleanupRejection::of(Kind::pathsNotReviewed)},
        {"guided",
         [](CleanupAction& a, CleanupConfirmation&) { a.mechanism = CleanupMechanism::guided; },
         std::nullopt, CleanupRejection::unsupported(CleanupMechanism::guided)},
        {"none",
         [](CleanupAction& a, CleanupConfirmation&) { a.mechanism = CleanupMechanism::none; },
         std::nullopt, CleanupRejection::unsupported(CleanupMechanism::none)},
        {"mechanism differs from the recipe's",
         [](CleanupAction& a, CleanupConfirmation&) {
             a.rule.cleanup.mechanism = CleanupMechanism::simctlRuntimeDelete;
         },
         std::nullopt, CleanupRejection::notAutomatic(SafetyLevel::recoverable)},
        {"recipe needs administrator rights",
         [](CleanupAction& a, CleanupConfirmation&) { a.rule.cleanup.requiresAdmin = true; },
         std::nullopt, CleanupRejection::notAutomatic(SafetyLevel::recoverable)},
        {"recipe needs Recovery",
         [](CleanupAction& a, CleanupConfirmation&) { a.rule.cleanup.requiresRecovery = true; },
         std::nullopt, CleanupRejection::notAutomatic(SafetyLevel::recoverable)},
        {"recipe risk above review",
         [](CleanupAction& a, CleanupConfirmation&) { a.rule.risk = SafetyLevel::guided; },
         std::nullopt, CleanupRejection::notAutomatic(SafetyLevel::recoverable)},
        {"safety does not allow it",
         [](CleanupAction& a, CleanupConfirmation&) {
             a.safety.automaticCleanupAllowed = false;
             a.safety.level = SafetyLevel::review;
         },
         std::nullopt, CleanupRejection::notAutomatic(SafetyLevel::review)},
        {"no targets", [](CleanupAction& a, CleanupConfirmation&) { a.targets.clear(); },
         std::nullopt, CleanupRejection::of(Kind::noValidTargets)},
        {"permanence not acknowledged",
         [&](CleanupAction& a, CleanupConfirmation& c) {
             a = runtimeAction(uuid);
             c.acknowledgedPermanentActions = false;
         },
         "/Developer", CleanupRejection::of(Kind::permanentNotAcknowledged)},
        {"no developer tools",
         [&](CleanupAction& a, CleanupConfirmation&) { a = runtimeAction(uuid); }, std::nullopt,
         CleanupRejection::of(Kind::toolUnavailable)},
        {"three letters", [](CleanupAction& a, CleanupConfirmation&) { a = runtimeAction("abc"); },
         "/Developer", CleanupRejection::of(Kind::invalidToolIdentifier)},
        {"braces",
         [&](CleanupAction& a, CleanupConfirmation&) { a = runtimeAction("{" + uuid + "}"); },
         "/Developer", CleanupRejection::of(Kind::invalidToolIdentifier)},
        {"surrounding blank",
         [&](CleanupAction& a, CleanupConfirmation&) { a = runtimeAction(" " + uuid); },
         "/Developer", CleanupRejection::of(Kind::invalidToolIdentifier)},
        {"no identifier",
         [&](CleanupAction& a, CleanupConfirmation&) {
             a = runtimeAction(uuid);
             a.targets[0].toolIdentifier.reset();
         },
         "/Developer", CleanupRejection::of(Kind::invalidToolIdentifier)},
        {"lower-case identifier",
         [](CleanupAction& a, CleanupConfirmation&) {
             a = runtimeAction("0c7a2f41-5d3e-4f67-8a9b-1c2d3e4f5a6b");
         },
         "/Developer", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupAction action = trashAction();
        CleanupConfirmation confirmation = full;
        c.change(action, confirmation);
        EXPECT_EQ(executor(c.developer).validate(action, confirmation), c.expected);
    }
}

TEST(CleanupValidationTest, messagesNameTheMechanismOrTheLevel)
{
    EXPECT_EQ(CleanupRejection::unsupported(CleanupMechanism::guided).message(),
              "Guided procedure can't be performed by Korvane.");
    EXPECT_EQ(CleanupRejection::notAutomatic(SafetyLevel::review).message(),
              "Items marked Check First can't be removed automatically.");
    EXPECT_EQ(CleanupRejection::of(Kind::toolUnavailable).description(),
              "Xcode's simctl isn't available.");
}

} // namespace
} // namespace korvane::cleanup_validation_test
