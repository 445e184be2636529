/*
 * Pins down the issues RulesetValidator reports, with their exact wording, severity and order.
 * Most tests build a recipe from validTrashRecipe or measuredOnlyRecipe, change a few fields, and
 * let expectIssues compare the whole list of issues, so an extra or missing issue fails as surely
 * as a wrong one. Other tests call the validator directly for a whole ruleset, for identifiers,
 * for single path templates and for the list of forbidden roots. Changing a message or the order
 * of checks in the validator means changing the expectations here.
 */
#include "recipes/RulesetValidator.h"

#include "RecipeTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace korvane::ruleset_validator_test {
namespace {

using Severity = RuleIssue::Severity;
using testing::validTrashRecipe;

// An issue without its recipe identifier, which issuesOf adds, so the tables needn't repeat it.
struct Expected {
    Severity severity;
    std::string message;
};

// Keeps the order of the expected entries. The result is compared as a whole vector, so the order
// in which the validator reports is part of the contract.
std::vector<RuleIssue> issuesOf(const std::string& id, const std::vector<Expected>& expected)
{
    std::vector<RuleIssue> issues;
    for (const auto& e : expected) {
        issues.push_back({id, e.severity, e.message});
    }
    return issues;
}

// A recipe with no clean-up: only the general checks apply.
ClassificationRule measuredOnlyRecipe()
{
    auto rule = validTrashRecipe("apps.caches");
    // A default CleanupSpec drops the mechanism together with the age and the flags, so a case
    // that needs one of them must set it again. The paths are kept, because a measuring probe
    // without paths is an error of its own.
    rule.cleanup = CleanupSpec{};
    rule.allowedRoots.clear();
    rule.fixtures.clear();
    return rule;
}

// The recipe is a function, so each case builds its own and no change leaks into the next one.
struct RecipeCase {
    const char* name;
    std::function<ClassificationRule()> recipe;
    std::vector<Expected> issues;
};

void expectIssues(const std::vector<RecipeCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rule = c.recipe();
        // The identifier is taken from the recipe just built, so a case may use another one
        // without touching its expected issues.
        EXPECT_EQ(RulesetValidator::validate(rule), issuesOf(rule.id, c.issues));
    }
}

TEST(RulesetValidatorTest, wholeSetReportsSchemaThenDuplicatesThenRecipeIssues)
{
    Ruleset ruleset;
    ruleset.schemaVersion = 2;
    auto badVersion = validTrashRecipe("b.recipe");
    badVersion.version = 0;
    // Rules are reported in list order: the second a.recipe gives a duplicate issue, then b.recipe
    // its version issue, then the fourth rule another duplicate issue. The first a.recipe isn't
    // reported, and two later copies give two issues.
    ruleset.rules = {validTrashRecipe("a.recipe"), validTrashRecipe("a.recipe"), badVersion,
                     validTrashRecipe("a.recipe")};

    // The schema version belongs to no recipe, so its issue carries the identifier "ruleset" and
    // comes first. An unsupported version doesn't stop the recipes from being checked.
    const std::vector<RuleIssue> expected{
        {"ruleset", Severity::error, "Unsupported schema version 2."},
        {"a.recipe", Severity::error, "Duplicate rule identifier."},
        {"b.recipe", Severity::error, "Version must be 1 or greater."},
        {"a.recipe", Severity::error, "Duplicate rule identifier."},
    };
    EXPECT_EQ(RulesetValidator::validate(ruleset), expected);

    // With the version and the rules put right, the same object must give nothing, which shows
    // that the issues above came from those changes alone.
    ruleset.schemaVersion = 1;
    ruleset.rules = {validTrashRecipe("a.recipe"), validTrashRecipe("b.recipe")};
    EXPECT_TRUE(RulesetValidator::validate(ruleset).empty());
}

TEST(RulesetValidatorTest, identifiersMustBeLowercaseLettersDigitsDotsAndHyphens)
{
    struct Case {
        std::string id;
        bool valid;
    };
    // The accepted length runs from 3 to 81 characters: "abc" passes and "ab" doesn't, 81 letters
    // pass and 82 don't. The first character must be a letter or digit, so a leading dot or hyphen
    // fails. The case with a final newline guards against a pattern whose end anchor also matches
    // just before a line break.
    const Case cases[] = {
        {"xcode.derived-data", true},
        {"3d-tools", true},
        {"abc", true},
        {std::string(81, 'a'), true},
        {"ab", false},
        {"Xcode.cache", false},
        {"xcode_cache", false},
        {std::string(82, 'a'), false},
        {".xcode", false},
        {"-xcode", false},
        {"xcode.cache\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto rule = validTrashRecipe(c.id);
        const auto issues = RulesetValidator::validate(rule);
        if (c.valid) {
            EXPECT_TRUE(issues.empty());
        } else {
            // A bad identifier gives this one issue whatever the reason, and the issue still
            // carries the bad text as its identifier.
            EXPECT_EQ(
                issues,
                issuesOf(c.id,
                         {{Severity::error,
                           "Identifier must be lowercase letters, digits, dots and hyphens."}}));
        }
    }
}

TEST(RulesetValidatorTest, templateCheckGivesTheFirstFailingReason)
{
    // "e" with a combining acute accent: three bytes, one character as read.
    const std::string accented = "e\xCC\x81";
    // The prefix is 2 characters, so 510 accented letters make 512, the longest length allowed, in
    // 2 + 510 × 3 = 1532 bytes. One more letter makes 513. A limit counted in bytes, or in code
    // points (2 + 510 × 2 = 1022), would wrongly refuse the first string.
    std::string longest = "~/";
    std::string tooLong = "~/";
    for (int i = 0; i < 510; ++i) {
        longest += accented;
    }
    tooLong = longest + accented;

    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"temporary folder", "{tmp}", std::nullopt},
        {"inside temporary folder", "{tmp}/com.example.*", std::nullopt},
        {"absolute", "/Library/Caches/*", std::nullopt},
        {"home", "~/Library/Caches/*", std::nullopt},
        {"bare home", "~", "must start with ~/, / or {tmp}"},
        {"temporary prefix", "{tmp}x", "must start with ~/, / or {tmp}"},
        {"relative", "Library/Caches", "must start with ~/, / or {tmp}"},
        {"Go module cache", "$GOMODCACHE", std::nullopt},
        {"inside the Go path", "$GOPATH/pkg/mod", std::nullopt},
        {"another variable", "$HOME/go", "must start with ~/, / or {tmp}"},
        {"longer variable name", "$GOPATHS/x", "must start with ~/, / or {tmp}"},
        {"Go anchor climbing out", "$GOPATH/../x", "contains relative components"},
        {"null byte", std::string("~/a\0b", 5), "contains a null byte"},
        {"two stars", "~/Library/**/Caches", "recursive wildcards are not supported"},
        {"two slashes", "~/Library//Caches", "contains an empty component"},
        {"parent", "~/Library/../Documents", "contains relative components"},
        {"current", "/./Library", "contains relative components"},
        {"stars before slashes", "~//**", "recursive wildcards are not supported"},
        {"512 characters in more bytes", longest, std::nullopt},
        {"513 characters", tooLong, "is too long"},
        {"513 plain characters", "/" + std::string(512, 'a'), "is too long"},
        {"512 plain characters", "/" + std::string(511, 'a'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RulesetValidator::checkTemplate(c.text), c.reason);
    }
}

TEST(RulesetValidatorTest, generalChecksOfOneRecipe)
{
    expectIssues({
        {"paths then roots through the template check",
         [] {
             auto rule = measuredOnlyRecipe();
             rule.paths = {"~/ok", "Library/Caches"};
             // A root goes through the same template check as a path, and its issue also starts
             // with "Path". Paths are reported first.
             rule.allowedRoots = {"~//x"};
             return rule;
         },
         {{Severity::error, "Path \"Library/Caches\": must start with ~/, / or {tmp}"},
          {Severity::error, "Path \"~//x\": contains an empty component"}}},
        {"wildcard root",
         [] {
             auto rule = measuredOnlyRecipe();
             // Both wildcards are refused in a root, although * is fine in a path template. A root
             // marks a fixed boundary, and a wildcard would let it stand for many folders.
             rule.allowedRoots = {"~/Library/Caches/*", "~/Library/Logs/?"};
             return rule;
         },
         {{Severity::error, "Allowed root \"~/Library/Caches/*\" must not contain wildcards."},
          {Severity::error, "Allowed root \"~/Library/Logs/?\" must not contain wildcards."}}},
        {"measuring probe without paths",
         [] {
             auto rule = measuredOnlyRecipe();
             rule.paths.clear();
             return rule;
         },
         {{Severity::error, "This probe needs at least one path."}}},
        {"probe that needs no path",
         [] {
             auto rule = measuredOnlyRecipe();
             rule.paths.clear();
             // This probe passes with the list of paths empty, so the demand for a path depends on
             // the probe.
             rule.probe = ProbeKind::simulatorRuntimes;
             return rule;
         },
         {}},
        {"aged children without an age",
         [] {
             auto rule = measuredOnlyRecipe();
             // The age is required by the probe even though this recipe cleans nothing up.
             rule.probe = ProbeKind::agedChildren;
             return rule;
         },
         {{Severity::error, "An agedChildren probe needs cleanup.minimumAgeDays."}}},
        {"unknown risk with a guided mechanism",
         [] {
             auto rule = measuredOnlyRecipe();
             rule.risk = SafetyLevel::unknown;
             rule.cleanup.mechanism = CleanupMechanism::guided;
             // The guide is filled in so that the only complaint left is the mechanism itself.
             // Even a guided one is too much for an unknown risk.
             rule.cleanup.guide = "docker-cleanup";
             return rule;
         },
         {{Severity::error, "Unknown rules must not have a cleanup mechanism."}}},
        {"guided risk without a guide",
         [] {
             auto rule = measuredOnlyRecipe();
             // Risk and mechanism agree here, so the missing guide is the only thing at issue.
             rule.risk = SafetyLevel::guided;
             rule.cleanup.mechanism = CleanupMechanism::guided;
             rule.cleanup.guide = "";
             return rule;
         },
         {{Severity::error, "Guided mechanism needs a guide identifier."}}},
        {"guided risk measured only",
         [] {
             auto rule = measuredOnlyRecipe();
             // The link between risk and mechanism is tested from the other side: a guided risk
             // without any mechanism is an error too.
             rule.risk = SafetyLevel::guided;
             return rule;
         },
         {{Severity::error, "Guided rules must use the guided mechanism."}}},
        {"flags on a guided clean-up are fine",
         [] {
             auto rule = measuredOnlyRecipe();
             rule.risk = SafetyLevel::guided;
             // The values are given by position, so reordering the members of CleanupSpec would
             // change what this case sets. On a Trash recipe, requiresRecovery and requiresAdmin
             // are errors.
             rule.cleanup = {CleanupMechanism::guided, "time-machine-snapshots", true, true};
             return rule;
         },
         {}},
    });
}

TEST(RulesetValidatorTest, trashRecipeChecks)
{
    // The first case shows that validTrashRecipe gives no issues as it stands. The others rely on
    // this: whatever they report comes from the fields they change.
    expectIssues({
        {"valid", [] { return validTrashRecipe(); }, {}},
        {"protected without roots gives the label and risk issues only",
         [] {
             auto rule = validTrashRecipe();
             rule.risk = SafetyLevel::protected_;
             // The missing roots are not reported, because an unsuitable risk ends the Trash
             // checks before they look at the roots. The first issue comes from the general
             // checks, the second from the Trash checks.
             rule.allowedRoots.clear();
             return rule;
         },
         {{Severity::error, "Protected rules must not have a cleanup mechanism."},
          {Severity::error, "Risk Protected can't move items to the Trash automatically."}}},
        {"guided risk",
         [] {
             auto rule = validTrashRecipe();
             rule.risk = SafetyLevel::guided;
             return rule;
         },
         {{Severity::error, "Guided rules must use the guided mechanism."},
          {Severity::error, "Risk Guided can't move items to the Trash automatically."}}},
        {"no roots",
         [] {
             auto rule = validTrashRecipe();
             rule.allowedRoots.clear();
             // Without fixtures a Trash recipe would normally earn the reject-fixture warning. It
             // is absent here because missing roots end the checks, which also spares the paths a
             // pointless issue each.
             rule.fixtures.clear();
             return rule;
         },
         {{Severity::error, "Trash rules must declare allowedRoots."}}},
        {"Recovery and administrator",
         [] {
             auto rule = validTrashRecipe();
             // The two flags are judged separately, so both issues appear, Recovery first.
             rule.cleanup.requiresRecovery = true;
             rule.cleanup.requiresAdmin = true;
             return rule;
         },
         {{Severity::error, "Actions that require Recovery can never be automatic."},
          {Severity::error,
           "Korvane performs no administrator actions; use a guided mechanism instead."}}},
        {"root of one component is too broad",
         [] {
             auto rule = validTrashRecipe();
             // Breadth is counted in components below the home folder, and ~/Library has one. The
             // path lies properly inside the root, so nothing else is reported.
             rule.allowedRoots = {"~/Library"};
             rule.paths = {"~/Library/Caches/*"};
             return rule;
         },
         {{Severity::error, "Allowed root \"~/Library\" is too broad."}}},
        {"the cache home counts as a Caches folder",
         [] {
             auto rule = validTrashRecipe();
             // One component as well, but accepted by name as an exception to the breadth rule.
             rule.allowedRoots = {"~/.cache"};
             rule.paths = {"~/.cache/*"};
             return rule;
         },
         {}},
        {"the Snap applications' folder holds one folder per application",
         [] {
             auto rule = validTrashRecipe();
             rule.allowedRoots = {"~/snap"};
             // Another named exception. The path goes below the single application folders, to
             // their .cache.
             rule.paths = {"~/snap/*/*/.cache"};
             return rule;
         },
         {}},
        {"aged project output may be judged in a folder of the home",
         [] {
             auto rule = validTrashRecipe();
             // With this probe a root of one component is accepted, since the output sits in
             // project folders the user keeps directly in the home.
             rule.probe = ProbeKind::projectOutput;
             rule.cleanup.minimumAgeDays = 90;
             rule.allowedRoots = {"~/Projects"};
             rule.paths = {"~/Projects/*/node_modules"};
             return rule;
         },
         {}},
        {"project output needs an age",
         [] {
             auto rule = validTrashRecipe();
             // Only the age is reported. The root is not called too broad, so its exemption hangs
             // on the probe and not on the age being set.
             rule.probe = ProbeKind::projectOutput;
             rule.allowedRoots = {"~/Projects"};
             rule.paths = {"~/Projects/*/node_modules"};
             return rule;
         },
         {{Severity::error, "A projectOutput probe needs cleanup.minimumAgeDays."}}},
        {"a Trash recipe never works below a Go anchor",
         [] {
             auto rule = validTrashRecipe();
             // The template check accepts this root, as the template test shows. It is refused
             // later, by the rule that a Trash root lies in the home or temporary folder.
             rule.allowedRoots = {"$GOPATH/pkg"};
             rule.paths = {"$GOPATH/pkg/mod"};
             return rule;
         },
         {{Severity::error, "Allowed root \"$GOPATH/pkg\" must be inside the home folder or the "
                            "per-user temporary folder."}}},
        {"nor names one in its paths",
         [] {
             auto rule = validTrashRecipe();
             // The variable isn't expanded before the comparison. Even where $GOPATH is ~/go, the
             // text of the path doesn't lie below the text of the root.
             rule.allowedRoots = {"~/go/pkg"};
             rule.paths = {"$GOPATH/pkg/mod"};
             return rule;
         },
         {{Severity::error, "Path \"$GOPATH/pkg/mod\" isn't inside any allowed root."}}},
        {"other hidden folders of one component stay too broad",
         [] {
             auto rule = validTrashRecipe();
             // The exception for the cache home matches the exact text. With a slash at the end,
             // ~/.cache/ is still one component but no longer the excepted name, so it counts as
             // too broad.
             rule.allowedRoots = {"~/.config", "~/.cache/"};
             rule.paths = {"~/.config/app/Cache"};
             return rule;
         },
         {{Severity::error, "Allowed root \"~/.config\" is too broad."},
          {Severity::error, "Allowed root \"~/.cache/\" is too broad."}}},
        {"root of two components",
         [] {
             auto rule = validTrashRecipe();
             // Two components are the fewest that pass without an exception.
             rule.allowedRoots = {"~/Library/Caches"};
             rule.paths = {"~/Library/Caches/*"};
             return rule;
         },
         {}},
        {"absolute root",
         [] {
             auto rule = validTrashRecipe();
             rule.allowedRoots = {"/Library/Caches"};
             rule.paths = {"/Library/Caches/*"};
             return rule;
         },
         {{Severity::error, "Allowed root \"/Library/Caches\" must be inside the home folder or "
                            "the per-user temporary folder."}}},
        {"temporary folder root",
         [] {
             auto rule = validTrashRecipe();
             // The temporary folder may be a root by itself; the component count applies to roots
             // in the home.
             rule.allowedRoots = {"{tmp}"};
             rule.paths = {"{tmp}/com.example.*"};
             return rule;
         },
         {}},
        {"inside a protected personal location",
         [] {
             auto rule = validTrashRecipe();
             // Locations are compared by whole components, so ~/Documents2 is not taken for a part
             // of ~/Documents and gives no issue. A root equal to a location, such as
             // ~/Library/Mail, counts as inside it. Each issue names the location that matched.
             rule.allowedRoots = {"~/Documents/Projects", "~/Documents2/Projects",
                                  "~/Library/Mail"};
             rule.paths = {"~/Documents/Projects/*"};
             return rule;
         },
         {{Severity::error, "Allowed root \"~/Documents/Projects\" is inside protected personal "
                            "location ~/Documents."},
          {Severity::error, "Allowed root \"~/Library/Mail\" is inside protected personal location "
                            "~/Library/Mail."}}},
        {"downloads for an aged-children recipe",
         [] {
             auto rule = validTrashRecipe("downloads.aged");
             // The probe for aged children is what opens Downloads. It also lifts the breadth
             // rule, which would otherwise refuse a root of one component. Setting the targets to
             // children lets the path equal the root.
             rule.probe = ProbeKind::agedChildren;
             rule.targets = TargetMode::children;
             rule.cleanup.minimumAgeDays = 90;
             rule.allowedRoots = {"~/Downloads"};
             rule.paths = {"~/Downloads"};
             return rule;
         },
         {}},
        {"downloads for a size recipe",
         [] {
             auto rule = validTrashRecipe();
             // Without that probe the same root breaks two rules, and both are reported, breadth
             // first.
             rule.allowedRoots = {"~/Downloads"};
             rule.paths = {"~/Downloads/*"};
             return rule;
         },
         {{Severity::error, "Allowed root \"~/Downloads\" is too broad."},
          {Severity::error, "Only age-based rules may work in Downloads."}}},
        {"path is the root itself",
         [] {
             auto rule = validTrashRecipe();
             rule.allowedRoots = {"~/Library/Caches"};
             // The first path equals its root, so the recipe would move the root folder itself to
             // the Trash. The second lies beside the root. The two faults have separate messages.
             rule.paths = {"~/Library/Caches", "~/Library/Logs/x"};
             return rule;
         },
         {{Severity::error, "Path \"~/Library/Caches\" would target its allowed root itself."},
          {Severity::error, "Path \"~/Library/Logs/x\" isn't inside any allowed root."}}},
        {"children of the root itself",
         [] {
             auto rule = validTrashRecipe();
             // In this mode the items inside the path are the targets and the root folder stays,
             // so a path equal to its root is allowed.
             rule.targets = TargetMode::children;
             rule.allowedRoots = {"~/Library/Caches"};
             rule.paths = {"~/Library/Caches"};
             return rule;
         },
         {}},
        {"first holding root decides",
         [] {
             auto rule = validTrashRecipe();
             // Both roots hold the path, and for the second it would be a proper item inside. The
             // search stops at the first root in the list, which equals the path, so the order of
             // allowedRoots matters. Listing the broader root first would change the result.
             rule.allowedRoots = {"~/Library/Caches/Homebrew", "~/Library/Caches"};
             rule.paths = {"~/Library/Caches/Homebrew"};
             return rule;
         },
         {{Severity::error,
           "Path \"~/Library/Caches/Homebrew\" would target its allowed root itself."}}},
        {"no reject fixture is only a warning",
         [] {
             auto rule = validTrashRecipe();
             // A target fixture alone shows what the recipe takes but not what it leaves. This is
             // the one expected issue in these tests that is a warning and not an error.
             rule.fixtures = {{"~/Library/Developer/Xcode/DerivedData/App-abc",
                               RuleFixture::Expectation::target}};
             return rule;
         },
         {{Severity::warning, "Trash rules should include at least one reject fixture."}}},
    });
}

TEST(RulesetValidatorTest, simulatorMechanismsNeedTheirProbeAndALowRisk)
{
    // Builds on the measured-only recipe, so there are no allowed roots. The simulator mechanisms
    // don't ask for them, unlike the Trash.
    const auto simulatorRecipe = [](CleanupMechanism mechanism, ProbeKind probe, SafetyLevel risk) {
        auto rule = measuredOnlyRecipe();
        rule.cleanup.mechanism = mechanism;
        rule.probe = probe;
        rule.risk = risk;
        return rule;
    };
    expectIssues({
        {"runtime delete with the runtimes probe",
         [&] {
             return simulatorRecipe(CleanupMechanism::simctlRuntimeDelete,
                                    ProbeKind::simulatorRuntimes, SafetyLevel::review);
         },
         {}},
        {"runtime delete with the devices probe",
         [&] {
             return simulatorRecipe(CleanupMechanism::simctlRuntimeDelete,
                                    ProbeKind::simulatorDevices, SafetyLevel::review);
         },
         {{Severity::error, "simctlRuntimeDelete requires the simulatorRuntimes probe."}}},
        {"runtime delete with the devices probe and guided risk",
         [&] {
             // All three checks report here: the general one first, then the probe, then the risk.
             // A wrong probe doesn't hide the unsuitable risk.
             return simulatorRecipe(CleanupMechanism::simctlRuntimeDelete,
                                    ProbeKind::simulatorDevices, SafetyLevel::guided);
         },
         {{Severity::error, "Guided rules must use the guided mechanism."},
          {Severity::error, "simctlRuntimeDelete requires the simulatorRuntimes probe."},
          {Severity::error, "Risk Guided can't use an automatic mechanism."}}},
        {"device delete with the runtimes probe",
         [&] {
             return simulatorRecipe(CleanupMechanism::simctlDeleteUnavailable,
                                    ProbeKind::simulatorRuntimes, SafetyLevel::safe);
         },
         {{Severity::error, "simctlDeleteUnavailable requires the simulatorDevices probe."}}},
        {"device delete needing Recovery",
         [&] {
             auto rule = simulatorRecipe(CleanupMechanism::simctlDeleteUnavailable,
                                         ProbeKind::simulatorDevices, SafetyLevel::safe);
             // Probe and risk fit, so this isolates the flag: the ban on Recovery covers the
             // simulator mechanisms as well as the Trash.
             rule.cleanup.requiresRecovery = true;
             return rule;
         },
         {{Severity::error, "Actions that require Recovery can never be automatic."}}},
    });
}

TEST(RulesetValidatorTest, sizesMustHaveAByteValueThatFits)
{
    // 9.2e12 MB and 9.2e9 GB are just below 2^63 bytes; 1e13 MB and 1e10 GB are above.
    expectIssues({
        {"largest sizes that fit",
         [] {
             auto rule = validTrashRecipe();
             // The units are decimal: 9.2e12 × 1,000,000 is 9.2e18, just under 2^63, about
             // 9.223e18. Binary megabytes would give about 9.65e18 and push this size over the
             // limit.
             rule.cleanup.minimumItemMB = 9.2e12;
             rule.prevention.suggestedBudgetGB = 9.2e9;
             // Zero is a valid size; only values below it are refused.
             rule.redownload.estimatedGB = 0;
             return rule;
         },
         {}},
        {"negative and too large",
         [] {
             auto rule = validTrashRecipe();
             // One value is below zero and two are too large, and both faults share one message.
             // Each field is checked by itself, in the order cleanup, prevention, redownload.
             rule.cleanup.minimumItemMB = -1;
             rule.prevention.suggestedBudgetGB = 1e10;
             rule.redownload.estimatedGB = 1e300;
             return rule;
         },
         {{Severity::error,
           "Size cleanup.minimumItemMB must be 0 or more and fit in 64-bit bytes."},
          {Severity::error,
           "Size prevention.suggestedBudgetGB must be 0 or more and fit in 64-bit bytes."},
          {Severity::error,
           "Size redownload.estimatedGB must be 0 or more and fit in 64-bit bytes."}}},
        {"just past the limit",
         [] {
             auto rule = validTrashRecipe();
             // 1e13 × 1,000,000 is 1e19 bytes, past 2^63, though the value is still an ordinary
             // double.
             rule.cleanup.minimumItemMB = 1e13;
             return rule;
         },
         {{Severity::error,
           "Size cleanup.minimumItemMB must be 0 or more and fit in 64-bit bytes."}}},
    });
}

TEST(RulesetValidatorTest, forbiddenRootsAreTheSixteenPersonalPlaces)
{
    const auto& roots = RulesetValidator::forbiddenRoots();
    // Stops on a wrong count, because the index below would read past the end of a shorter list.
    // Adding a location means updating this number.
    ASSERT_EQ(roots.size(), 16u);
    EXPECT_EQ(roots.front(), "~/Documents");
    EXPECT_EQ(roots[6], "~/Library/Mobile Documents");
    EXPECT_EQ(roots.back(), "~/Applications");
}

} // namespace
} // namespace korvane::ruleset_validator_test
