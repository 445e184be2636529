/*
 * Builds a tree of real folders, links and foreign-owned items on disk and puts paths from it to
 * the validator, for cleanup and for putting items back. The helpers supply real paths, a
 * validator for the current user and baseline recipes, which a test copies and changes in the
 * respect it is about. Many cases break several rules at once, so the expected kind also pins the
 * order of the checks: path text, the recipe's eligibility, the walk on disk, the user domain, and
 * exclusion before ownership. A successful validation yields identities that a later reopening
 * compares with the disk. Without root the tree can't be built and the tests are skipped.
 */
#include "safety/PathValidator.h"

#include "platform/XdgTrash.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::path_validator_test {

inline void PrintTo(const PathValidationError& error, std::ostream* out)
{
    *out << rawValue(error.kind) << " (" << error.description() << ")";
}

namespace {

namespace fs = std::filesystem;
using Kind = PathValidationError::Kind;

// Used as both user and group ID. It only has to differ from the ID the fixture's validator works
// for, which is 0 because SetUp skips otherwise. chown takes a plain number, so no such account
// has to exist.
constexpr unsigned otherUser = 1234;

// The fixture: a home folder, a private temporary folder and a place outside
// both, in one temporary folder.
//
//   home/Library/Caches/com.example.app/data
//   home/Library/Caches/keep.me            (another user's, excluded by name)
//   home/Library/Caches/foreign.app        (another user's)
//   home/Library/Caches/link.app -> ../../Documents
//   home/Library/Developer/Xcode/DerivedData/Project-abc
//   home/Documents/notes.txt
//   home/escape -> ../elsewhere            (a link on the way that leads out)
//   home/.local/share/Trash/{files,info}, files/old.zip, files/folder/inner,
//       files/theirs.zip (another user's), info/old.zip.trashinfo
//   elsewhere/com.example.app
//   tmp/item, tmp/Documents, tmp/theirs/item (theirs: another user's),
//   tmp/shared/item (shared: mode 0775)
class PathValidatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and also keeps the test body from running, so no test
        // meets a half-built tree.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the fixture gives items to another user, which needs root";
        }
        m_dir.makeFolder("home/Library/Caches/com.example.app/data");
        m_dir.makeFolder("home/Library/Caches/keep.me");
        m_dir.makeFolder("home/Library/Caches/foreign.app");
        m_dir.makeFolder("home/Library/Developer/Xcode/DerivedData/Project-abc");
        // No makeFolder call creates home/Documents, so the tree relies on writeFile to create the
        // folders above the file.
        m_dir.writeFile("home/Documents/notes.txt", "notes");
        m_dir.makeFolder("home/.local/share/Trash/info");
        m_dir.writeFile("home/.local/share/Trash/files/old.zip", "zip");
        m_dir.writeFile("home/.local/share/Trash/files/folder/inner", "inner");
        m_dir.writeFile("home/.local/share/Trash/files/theirs.zip", "theirs");
        m_dir.writeFile("home/.local/share/Trash/info/old.zip.trashinfo", "[Trash Info]\n");
        m_dir.makeFolder("elsewhere/com.example.app");
        m_dir.makeFolder("tmp/item");
        m_dir.makeFolder("tmp/Documents");
        m_dir.makeFolder("tmp/theirs/item");
        m_dir.makeFolder("tmp/shared/item");
        // A relative link target is read from the folder that holds the link:
        // home/Library/Caches/../../Documents is home/Documents. In the same way home/escape leads
        // to the elsewhere folder beside home.
        fs::create_symlink("../../Documents", path("home/Library/Caches/link.app"));
        fs::create_symlink("../elsewhere", path("home/escape"));
        ::chmod(path("tmp").c_str(), 0700);
        ::chmod(path("tmp/theirs").c_str(), 0755);
        ::chmod(path("tmp/shared").c_str(), 0775);
        // The modes above are set explicitly because the mode of a new folder depends on the
        // umask, and a umask of 022 would leave tmp/shared without group write. A failed chown is
        // fatal: the ownership cases would otherwise run against items that still belong to the
        // current user.
        ASSERT_EQ(::chown(path("home/Library/Caches/keep.me").c_str(), otherUser, otherUser), 0);
        ASSERT_EQ(::chown(path("home/Library/Caches/foreign.app").c_str(), otherUser, otherUser),
                  0);
        ASSERT_EQ(::chown(path("tmp/theirs").c_str(), otherUser, otherUser), 0);
    }

    // Resolves links in the temporary folder's own path, so that expected strings equal the real
    // paths the validator reports. The relative part is appended unresolved, which keeps links
    // inside the tree visible: path("home/escape/x") still goes through escape. It must not begin
    // with a slash, since appending an absolute path would replace the base.
    std::string path(std::string_view relative) const
    {
        return (fs::canonical(m_dir.path()) / relative).string();
    }

    // Describes the Trash from the fixture's home folder and the effective user, so the cases can
    // expect it at home/.local/share/Trash inside the tree and not in the real home folder of
    // whoever runs the tests.
    std::shared_ptr<const platform::TrashLocations> trash() const
    {
        return std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{path("home"), std::nullopt, ::geteuid(), {}});
    }

    // Makes a new validator on each call, with items expected to belong to the effective user.
    // With false, temporaryDirectory stays unset, and even a recipe that names {tmp} can't bring
    // tmp/item into the user domain.
    PathValidator validator(bool withTemporary = true) const
    {
        PathContext context{path("home"), std::nullopt, "/"};
        if (withTemporary) {
            context.temporaryDirectory = path("tmp");
        }
        return PathValidator(context, ::geteuid(), trash());
    }

    // A recipe that moves the children of ~/Library/Caches to the Trash,
    // except names beginning with "keep.".
    static ClassificationRule cachesRecipe()
    {
        // Under TargetMode::children the path names the containing folder and the items are its
        // direct children: Caches/com.example.app matches, Caches/com.example.app/data does not.
        // Tests that need a refusal start from this accepted combination and spoil one part of it.
        ClassificationRule rule;
        rule.id = "user.caches";
        rule.risk = SafetyLevel::safe;
        rule.paths = {"~/Library/Caches"};
        rule.targets = TargetMode::children;
        rule.allowedRoots = {"~/Library/Caches"};
        rule.cleanup.mechanism = CleanupMechanism::trash;
        rule.cleanup.excludeNames = {"keep.*"};
        return rule;
    }

    static ClassificationRule temporaryRecipe()
    {
        ClassificationRule rule = cachesRecipe();
        rule.id = "tmp.items";
        rule.paths = {"{tmp}/*", "{tmp}/*/*"};
        rule.targets = TargetMode::item;
        rule.allowedRoots = {"{tmp}"};
        return rule;
    }

    // Google Test constructs a new fixture object for each test, so a test may rename, link and
    // delete in its own tree.
    testing::TempDir m_dir;
};

void expectError(const std::expected<ValidatedTarget, PathValidationError>& result, Kind kind)
{
    // ASSERT_FALSE leaves this function before error() is read on a result that holds a value,
    // which would be undefined behaviour. It returns only from here, so a caller's loop goes on
    // with its next case.
    ASSERT_FALSE(result.has_value()) << "validated " << result->url;
    EXPECT_EQ(result.error().kind, kind);
}

// Reads the device and inode numbers with lstat, so a link would give its own identity and not
// that of its target. ASSERT can't be used in a function that returns a value; if lstat fails, the
// test is marked as failed and the zeroed status gives the identity 0, 0.
FileIdentity identityAt(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return FileIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
}

TEST_F(PathValidatorTest, aMatchingItemValidatesWithItsRealPathAndIdentities)
{
    const auto result = validator().validateCleanupTarget(
        path("home/Library/Caches/com.example.app"), cachesRecipe());
    ASSERT_TRUE(result.has_value()) << result.error().description();
    EXPECT_EQ(result->url, path("home/Library/Caches/com.example.app"));
    EXPECT_EQ(result->ruleID, "user.caches");
    EXPECT_EQ(result->location.folderPath, path("home/Library/Caches"));
    EXPECT_EQ(result->location.name, "com.example.app");
    EXPECT_EQ(result->location.path(), result->url);
    // The containing folder's identity is recorded beside the item's. Reopening depends on both,
    // since a path can keep its text while either of them is replaced.
    EXPECT_EQ(result->location.folder, identityAt(path("home/Library/Caches")));
    EXPECT_EQ(result->item, identityAt(path("home/Library/Caches/com.example.app")));

    // Doubled and trailing slashes are empty components, not a different path.
    const auto doubled = validator().validateCleanupTarget(
        path("home") + "//Library/Caches//com.example.app/", cachesRecipe());
    ASSERT_TRUE(doubled.has_value()) << doubled.error().description();
    // Compares the whole target, so the extra slashes must not survive in the URL or in the folder
    // path either.
    EXPECT_EQ(*doubled, *result);
}

TEST_F(PathValidatorTest, pathTextChecksComeFirst)
{
    // This recipe would be refused for its guided mechanism, so getting a path kind back shows
    // that the text was judged first.
    ClassificationRule ineligible = cachesRecipe();
    ineligible.cleanup.mechanism = CleanupMechanism::guided;
    const std::string item = path("home/Library/Caches/com.example.app");
    struct Case {
        const char* name;
        std::string path;
        Kind expected;
    };
    // Apart from the spelling, these rows point at an item that exists, or are empty: "data/.."
    // would lead back to com.example.app, yet it is refused and not simplified. The NUL row passes
    // the length 2 because a string built from the bare literal would end at the NUL and leave the
    // valid path unchanged.
    const Case cases[] = {
        {"relative", "Library/Caches/com.example.app", Kind::notAbsolute},
        {"file URL text", "file://" + item, Kind::notAbsolute},
        {"empty", "", Kind::notAbsolute},
        {"NUL byte", item + std::string("\0x", 2), Kind::containsNullByte},
        {"dot component of an existing item", path("home/Library/./Caches/com.example.app"),
         Kind::containsRelativeComponents},
        {"dot-dot component of an existing item",
         path("home/Library/Caches/com.example.app/data/.."), Kind::containsRelativeComponents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before the recipe is looked at, and so before its own refusal.
        expectError(validator().validateCleanupTarget(c.path, ineligible), c.expected);
    }
}

TEST_F(PathValidatorTest, aRecipeThatMayNotMoveToTheTrashIsRefusedBeforeTheDiskIsRead)
{
    struct Case {
        const char* name;
        void (*change)(ClassificationRule&);
        std::string expectedText;
    };
    // Each row changes the accepted recipe just enough to make it ineligible. The expected text
    // depends on the risk level as well as on the flag, so the administrator row also changes the
    // risk.
    const Case cases[] = {
        {"guided mechanism",
         [](ClassificationRule& r) { r.cleanup.mechanism = CleanupMechanism::guided; },
         "This recipe doesn't allow Korvane to move items to the Trash."},
        {"simulator mechanism",
         [](ClassificationRule& r) { r.cleanup.mechanism = CleanupMechanism::simctlRuntimeDelete; },
         "This recipe doesn't allow Korvane to move items to the Trash."},
        {"safe but needs Recovery",
         [](ClassificationRule& r) { r.cleanup.requiresRecovery = true; },
         "Safe items can't be removed automatically."},
        {"review but needs an administrator",
         [](ClassificationRule& r) {
             r.risk = SafetyLevel::review;
             r.cleanup.requiresAdmin = true;
         },
         "Check First items can't be removed automatically."},
        {"protected", [](ClassificationRule& r) { r.risk = SafetyLevel::protected_; },
         "Protected items can't be removed automatically."},
        {"no allowed roots", [](ClassificationRule& r) { r.allowedRoots.clear(); },
         "This recipe declares no allowed folders."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy per case keeps one row's change from leaking into the next.
        ClassificationRule rule = cachesRecipe();
        c.change(rule);
        // A path that does not exist: the recipe decides before the disk does.
        const auto result =
            validator().validateCleanupTarget(path("home/Library/Caches/missing"), rule);
        ASSERT_FALSE(result.has_value());
        // Error equality takes in the carried text, not just the kind, and the next check makes
        // sure description() returns that text unchanged.
        EXPECT_EQ(result.error(), PathValidationError::ruleNotEligible(c.expectedText));
        EXPECT_EQ(result.error().description(), c.expectedText);
    }
}

TEST_F(PathValidatorTest, theWalkRefusesMissingItemsAndEverySymbolicLink)
{
    // A link named by the recipe, a link on the way that leads outside the
    // home folder, and one that stays inside it: none is followed.
    fs::create_symlink("Library", path("home/lib"));
    // Allows items at up to six levels below "/", enough for /tmp/x/home/Library/Caches/link.app
    // when the temporary folder is two levels deep. With a recipe this wide, a refusal can't be
    // put down to templates or roots.
    ClassificationRule anywhere = cachesRecipe();
    anywhere.paths = {"/*", "/*/*", "/*/*/*", "/*/*/*/*", "/*/*/*/*/*", "/*/*/*/*/*/*"};
    anywhere.targets = TargetMode::item;
    anywhere.allowedRoots = {"/"};
    struct Case {
        const char* name;
        std::string path;
        Kind expected;
    };
    // The row with a file on the way expects the same kind as an absent item, although the system
    // reports "not a directory" there. It also lies in the protected Documents tree, so the walk
    // has to answer before the protected folders are considered.
    const Case cases[] = {
        {"missing item", path("home/Library/Caches/missing"), Kind::doesNotExist},
        {"missing folder on the way", path("home/Library/Gone/missing"), Kind::doesNotExist},
        {"a file on the way", path("home/Documents/notes.txt/x"), Kind::doesNotExist},
        {"the item is a link", path("home/Library/Caches/link.app"), Kind::isSymbolicLink},
        {"a link on the way leads outside", path("home/escape/com.example.app"),
         Kind::isSymbolicLink},
        {"a link on the way stays inside", path("home/lib/Caches/com.example.app"),
         Kind::isSymbolicLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The narrow and the wide recipe must give the same kind, which shows that the walk's
        // answer doesn't depend on the recipe.
        expectError(validator().validateCleanupTarget(c.path, cachesRecipe()), c.expected);
        expectError(validator().validateCleanupTarget(c.path, anywhere), c.expected);
    }
}

TEST_F(PathValidatorTest, aLinkedFolderOnTheWayIsNamedAndTheLinkedItemIsBlamedOnlyForItself)
{
    // The folder named as the user knows it, under "~" inside the home folder.
    fs::create_symlink("Library", path("home/lib"));
    const auto throughFolder =
        validator().validateCleanupTarget(path("home/lib/Caches/com.example.app"), cachesRecipe());
    ASSERT_FALSE(throughFolder.has_value());
    // The kind alone would not do here: a linked folder and a linked item both report
    // isSymbolicLink. Comparing the whole error checks that the folder is named, and as "~/lib",
    // not as its full path.
    EXPECT_EQ(throughFolder.error(), PathValidationError::linkedFolder("~/lib"));
    EXPECT_NE(throughFolder.error().description().find("~/lib"), std::string::npos)
        << throughFolder.error().description();

    const auto item =
        validator().validateCleanupTarget(path("home/Library/Caches/link.app"), cachesRecipe());
    ASSERT_FALSE(item.has_value());
    EXPECT_EQ(item.error(), PathValidationError{Kind::isSymbolicLink});
    EXPECT_NE(item.error().description(), throughFolder.error().description());
}

TEST_F(PathValidatorTest, theHomeFolderGivenThroughALinkIsReadThroughItsRealPath)
{
    // The link sits beside home, so the context's home path itself is a link. The expected URL
    // starts with the real home path, which means later steps never need to pass through
    // home-link.
    fs::create_symlink(path("home"), path("home-link"));
    const PathValidator linked(PathContext{path("home-link"), std::nullopt, "/"}, ::geteuid(),
                               trash());
    const auto result = linked.validateCleanupTarget(
        path("home-link/Library/Caches/com.example.app"), cachesRecipe());
    ASSERT_TRUE(result.has_value()) << result.error().description();
    EXPECT_EQ(result->url, path("home/Library/Caches/com.example.app"));
    // Only the context's own folder is read through; another link is not.
    expectError(
        linked.validateCleanupTarget(path("home-link/escape/com.example.app"), cachesRecipe()),
        Kind::isSymbolicLink);
}

TEST_F(PathValidatorTest, itemsOutsideTheUserDomainInProtectedFoldersOrInTheTrashAreRefused)
{
    // The domain is decided before the recipe's templates are looked at.
    struct Case {
        const char* name;
        std::string path;
        Kind expected;
    };
    // Most rows don't match cachesRecipe either, so an answer of doesNotMatchRecipe would mean the
    // order had changed. In the Trash the kind depends on depth: the Trash folder and its files
    // folder are protected locations, while what lies below files is insideTrash at either depth
    // tried.
    const Case cases[] = {
        {"a protected folder itself", path("home/Library/Caches"), Kind::protectedLocation},
        {"inside a protected tree", path("home/Documents/notes.txt"), Kind::protectedLocation},
        {"the home folder itself", path("home"), Kind::outsideUserDomain},
        {"outside home and temporary folder", path("elsewhere/com.example.app"),
         Kind::outsideUserDomain},
        {"the temporary folder itself", path("tmp"), Kind::outsideUserDomain},
        {"the Trash folder", path("home/.local/share/Trash"), Kind::protectedLocation},
        {"the Trash's files folder", path("home/.local/share/Trash/files"),
         Kind::protectedLocation},
        {"an item in the Trash", path("home/.local/share/Trash/files/old.zip"), Kind::insideTrash},
        {"deeper in the Trash", path("home/.local/share/Trash/files/folder/inner"),
         Kind::insideTrash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectError(validator().validateCleanupTarget(c.path, cachesRecipe()), c.expected);
    }
    // Without a private temporary folder, nothing is inside it.
    expectError(validator(false).validateCleanupTarget(path("tmp/item"), temporaryRecipe()),
                Kind::outsideUserDomain);
}

TEST_F(PathValidatorTest, theRecipesTemplatesAndRootsMustNameTheItem)
{
    // The first template names the allowed root itself, so DerivedData matches the recipe and is
    // refused only for being the root, while Project-abc below it passes. The trailing slash on
    // the root must make no difference.
    ClassificationRule derivedData = cachesRecipe();
    derivedData.paths = {"~/Library/Developer/Xcode/DerivedData",
                         "~/Library/Developer/Xcode/DerivedData/*"};
    derivedData.targets = TargetMode::item;
    derivedData.allowedRoots = {"~/Library/Developer/Xcode/DerivedData/"};

    ClassificationRule wrongRoot = cachesRecipe();
    // The template still matches the item, which leaves the roots to decide. Read as a wildcard,
    // "~/Library/Cach*" would cover Caches and let the item through.
    wrongRoot.allowedRoots = {"~/Library/Developer", "~/Library/Cach*"};

    expectError(validator().validateCleanupTarget(path("home/Library/Caches/com.example.app/data"),
                                                  cachesRecipe()),
                Kind::doesNotMatchRecipe);
    expectError(validator().validateCleanupTarget(path("home/Library/Developer/Xcode/DerivedData"),
                                                  derivedData),
                Kind::isAllowedRootItself);
    EXPECT_TRUE(validator()
                    .validateCleanupTarget(
                        path("home/Library/Developer/Xcode/DerivedData/Project-abc"), derivedData)
                    .has_value());
    // Roots are plain text: the "*" in a root is not a wildcard.
    expectError(
        validator().validateCleanupTarget(path("home/Library/Caches/com.example.app"), wrongRoot),
        Kind::outsideAllowedRoots);
}

TEST_F(PathValidatorTest, exclusionIsTestedBeforeOwnership)
{
    // keep.me belongs to another user and is excluded by name: the recipe's
    // exclusion answers first.
    expectError(
        validator().validateCleanupTarget(path("home/Library/Caches/keep.me"), cachesRecipe()),
        Kind::excludedByRecipe);
    // This folder has the same foreign owner as keep.me but a name outside "keep.*", so ownership
    // gets its turn to answer.
    expectError(
        validator().validateCleanupTarget(path("home/Library/Caches/foreign.app"), cachesRecipe()),
        Kind::notOwnedByUser);
}

TEST_F(PathValidatorTest, temporaryItemsNeedPrivateFoldersAllTheWayDown)
{
    struct Case {
        const char* name;
        std::string path;
        // No value means that the path must validate.
        std::optional<Kind> expected;
    };
    // Both refused items belong to the current user; the fault lies in the folder above.
    // tmp/theirs has an ordinary 0755 mode but a foreign owner, and tmp/shared has the right owner
    // but group write, so the two conditions are tested apart.
    const Case cases[] = {
        {"directly in the temporary folder", path("tmp/item"), std::nullopt},
        // The home folder's protected names mean nothing here.
        {"a protected name of the home folder", path("tmp/Documents"), std::nullopt},
        {"below another user's folder", path("tmp/theirs/item"), Kind::folderNotPrivate},
        {"below a group-writable folder", path("tmp/shared/item"), Kind::folderNotPrivate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = validator().validateCleanupTarget(c.path, temporaryRecipe());
        if (c.expected) {
            expectError(result, *c.expected);
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().description();
            EXPECT_EQ(result->url, c.path);
        }
    }
}

TEST_F(PathValidatorTest, aFolderTheProcessMayNotWriteIsRefused)
{
    // Root may write anywhere, so the check runs as an ordinary user that owns
    // the item but not the Caches folder holding it.
    const unsigned user = testing::unprivilegedUserID;
    ::chmod(m_dir.path().c_str(), 0755);
    // The 0755 mode set above lets the ordinary user pass through the temporary folder. Without
    // search permission there, the walk would fail before write access was ever tested.
    m_dir.makeFolder("home/Library/Caches/com.nobody/inner");
    ASSERT_EQ(::chown(path("home/Library/Caches/com.nobody").c_str(), user, user), 0);
    ASSERT_EQ(::chown(path("home/Library/Caches/com.nobody/inner").c_str(), user, user), 0);
    // The allowed root is com.nobody itself, so the item tried under this recipe is inner, whose
    // containing folder the ordinary user owns and may write.
    ClassificationRule ownFolder = cachesRecipe();
    ownFolder.paths = {"~/Library/Caches/com.nobody"};
    ownFolder.allowedRoots = {"~/Library/Caches/com.nobody"};

    // Takes the ordinary user's ID explicitly: this line still runs as root, so geteuid() would
    // give 0 and the ownership check would refuse the items first.
    const PathValidator asUser(PathContext{path("home"), std::nullopt, "/"}, user, trash());
    const std::string refused = path("home/Library/Caches/com.nobody");
    const std::string allowed = path("home/Library/Caches/com.nobody/inner");
    // Both results are reduced to one string, which is all that has to come back from the
    // unprivileged run. The assertions stay outside, where the test can record them.
    const auto outcome = testing::runWithoutPrivileges([&] {
        auto describe = [](const auto& result) {
            return result ? std::string("valid") : std::string(rawValue(result.error().kind));
        };
        return describe(asUser.validateCleanupTarget(refused, cachesRecipe())) + " " +
               describe(asUser.validateCleanupTarget(allowed, ownFolder));
    });
    ASSERT_TRUE(outcome.has_value()) << "could not run as an ordinary user";
    EXPECT_EQ(*outcome, "parentNotWritable valid");
}

TEST_F(PathValidatorTest, reopeningRefusesAnItemSwappedForALinkOrAMovedFolder)
{
    const std::string item = path("home/Library/Caches/com.example.app");
    const auto target = validator().validateCleanupTarget(item, cachesRecipe());
    ASSERT_TRUE(target.has_value());
    {
        // Reopening gives the containing folder, and the item is then looked up in it by name. The
        // inner scope ends the folder object's life before the tree is rearranged.
        auto folder = target->reopen();
        ASSERT_TRUE(folder.has_value()) << folder.error().description();
        EXPECT_EQ(folder->identity(), target->location.folder);
        EXPECT_EQ(folder->identityOf(target->location.name), target->item);
    }

    // The item swapped for a link to something else.
    fs::rename(item, path("home/Library/Caches/moved.app"));
    // The link leads to a real folder of the same name. Reopening reports a change because the
    // name no longer leads to the recorded item, while a new validation has nothing to compare
    // with and reports the link itself.
    fs::create_symlink(path("elsewhere/com.example.app"), item);
    ASSERT_FALSE(target->reopen().has_value());
    EXPECT_EQ(target->reopen().error(), PathValidationError{Kind::changedSinceValidation});
    expectError(validator().validateCleanupTarget(item, cachesRecipe()), Kind::isSymbolicLink);

    // The item gone.
    fs::remove(item);
    EXPECT_EQ(target->reopen().error(), PathValidationError{Kind::doesNotExist});

    // Its folder replaced by another folder of the same name, then by a link.
    fs::rename(path("home/Library/Caches"), path("home/Library/OldCaches"));
    fs::create_directory(path("home/Library/Caches"));
    // A rename keeps the inode, so the original item is back at its original path. The new Caches
    // folder alone differs from what was validated, and that must be enough to refuse.
    fs::rename(path("home/Library/OldCaches/moved.app"), item);
    EXPECT_EQ(target->reopen().error(), PathValidationError{Kind::changedSinceValidation});
    fs::remove_all(path("home/Library/Caches"));
    // The link leads to the very folder that was validated, so following it would find the
    // recorded folder identity. It must be refused for being a link.
    fs::create_symlink("OldCaches", path("home/Library/Caches"));
    EXPECT_EQ(target->reopen().error().kind, Kind::isSymbolicLink);
}

TEST_F(PathValidatorTest, putBackNeedsAnItemInTheTrashAndAFreePlaceInTheUserDomain)
{
    const std::string trashed = path("home/.local/share/Trash/files/old.zip");
    // The name is free but its folder exists. Both matter: an occupied name gives
    // destinationExists, an absent folder doesNotExist.
    const std::string free = path("home/Library/Caches/old.zip");
    const auto allowed = validator().validateRestore(trashed, free);
    ASSERT_TRUE(allowed.has_value()) << allowed.error().description();
    EXPECT_EQ(allowed->trashed.path(), trashed);
    EXPECT_EQ(allowed->item, identityAt(trashed));
    EXPECT_EQ(allowed->original.path(), free);
    EXPECT_EQ(allowed->original.folder, identityAt(path("home/Library/Caches")));

    // SetUp leaves this file with the current user, so it is given away here for the ownership
    // row.
    ASSERT_EQ(
        ::chown(path("home/.local/share/Trash/files/theirs.zip").c_str(), otherUser, otherUser), 0);
    struct Case {
        const char* name;
        std::string trashPath;
        std::string original;
        std::optional<Kind> expected;
    };
    // A row usually spoils one side and keeps the other valid, so the kind can be traced to it.
    // Only a direct child of the Trash's files folder counts as trashed, which rules out
    // folder/inner and the info record. An item may return directly into tmp but not directly into
    // home. Relative text gives containsRelativeComponents for a former location, where cleanup
    // reports notAbsolute.
    const Case cases[] = {
        {"a trashed folder, back into the temporary folder itself",
         path("home/.local/share/Trash/files/folder"), path("tmp/folder"), std::nullopt},
        {"inside a trashed folder", path("home/.local/share/Trash/files/folder/inner"), free,
         Kind::outsideUserDomain},
        {"the Trash's own record", path("home/.local/share/Trash/info/old.zip.trashinfo"), free,
         Kind::outsideUserDomain},
        {"not in the Trash", path("home/Library/Caches/com.example.app"), free,
         Kind::outsideUserDomain},
        {"a Trash folder itself", path("home/.local/share/Trash/files"), free,
         Kind::outsideUserDomain},
        {"missing from the Trash", path("home/.local/share/Trash/files/gone"), free,
         Kind::doesNotExist},
        {"another user's item", path("home/.local/share/Trash/files/theirs.zip"), free,
         Kind::notOwnedByUser},
        {"former location occupied", trashed, path("home/Library/Caches/com.example.app"),
         Kind::destinationExists},
        {"former location directly in the home folder", trashed, path("home/old.zip"),
         Kind::outsideUserDomain},
        {"former location outside", trashed, path("elsewhere/old.zip"), Kind::outsideUserDomain},
        {"former folder gone", trashed, path("home/Library/Gone/old.zip"), Kind::doesNotExist},
        {"former folder reached through a link", trashed, path("home/escape/old.zip"),
         Kind::isSymbolicLink},
        {"relative former location", trashed, "Library/old.zip", Kind::containsRelativeComponents},
        {"dot-dot in the former location", trashed, path("home/Library/../old.zip"),
         Kind::containsRelativeComponents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Validation moves nothing, so the same trashed file and free place can serve row after
        // row.
        const auto result = validator().validateRestore(c.trashPath, c.original);
        if (c.expected) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind, *c.expected);
        } else {
            EXPECT_TRUE(result.has_value()) << result.error().description();
        }
    }
}

} // namespace
} // namespace korvane::path_validator_test
