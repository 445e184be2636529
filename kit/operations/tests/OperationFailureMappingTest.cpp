/*
 * Checks how operationFailure turns an OperationError, a path and an application flag into the
 * OperationFailure shown to the user. Errors in the helper's domain are sorted by code alone where
 * the code is known, with the errno splitting two of them further. Other errors depend on the
 * state of the item on disk, then on the errno, then on the kind the error itself carries. Because
 * file permissions take part in that second group, its cases are computed without privileges and
 * come back as text to be compared. The last test checks that domain, code and sentence pass
 * through unchanged.
 */
#include "operations/OperationFailureMapping.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::operation_failure_mapping_test {
namespace {

using Kind = OperationFailureKind;

// Compared by equality in both mapping tests, so a change to the wording in the mapping has to be
// made here as well.
const std::string appManagement = "Open Settings \u25B8 Privacy and allow Korvane, then try again.";

// Builds an error in the helper's domain with a fixed sentence. The last member, the error's own
// kind, stays empty, so a result can come only from the code, the errno or the item.
OperationError helperError(std::int64_t code, std::optional<int> posix)
{
    return OperationError{"KorvanePrivilegedHelper", code, "The helper's sentence.", posix,
                          std::nullopt};
}

TEST(OperationFailureMappingTest, helperErrorsAreSortedByTheirCode)
{
    struct Case {
        std::int64_t code;
        std::optional<int> posix;
        Kind kind;
    };
    // Codes 1 to 15 each have a row. An errno does not override the code: 4 with ELOOP is still
    // validationFailed, and 14 with ENOENT is helperRejected although 3 with ENOENT is
    // fileDisappeared.
    const Case cases[] = {
        {1, std::nullopt, Kind::helperRejected},    {2, std::nullopt, Kind::helperRejected},
        {3, ENOENT, Kind::fileDisappeared},         {4, ELOOP, Kind::validationFailed},
        {5, std::nullopt, Kind::validationFailed},  {6, std::nullopt, Kind::validationFailed},
        {7, std::nullopt, Kind::protectedItem},     {8, std::nullopt, Kind::protectedItem},
        {9, EACCES, Kind::trashUnavailable},        {10, std::nullopt, Kind::trashUnavailable},
        {11, std::nullopt, Kind::validationFailed}, {12, EACCES, Kind::permissionDenied},
        {13, std::nullopt, Kind::helperRejected},   {14, ENOENT, Kind::helperRejected},
        {15, std::nullopt, Kind::helperRejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The path plays no part: it does not exist.
        EXPECT_EQ(operationFailure(helperError(c.code, c.posix), "/nonexistent/Example.app", true),
                  (OperationFailure{c.kind, "KorvanePrivilegedHelper", c.code,
                                    "The helper's sentence.", std::nullopt}));
    }

    // EPERM instead of EACCES changes the answer for code 12: permissionDenied becomes
    // appManagementDenied and gains a suggestion, while the helper's sentence stays.
    EXPECT_EQ(operationFailure(helperError(12, EPERM), "/nonexistent/Example.app", true),
              (OperationFailure{Kind::appManagementDenied, "KorvanePrivilegedHelper", 12,
                                "The helper's sentence.", appManagement}));
    // Code 9 with EPERM is the one helper case here whose sentence is replaced, not just its kind;
    // domain and code are still kept.
    EXPECT_EQ(operationFailure(helperError(9, EPERM), "/nonexistent/Example.app", true),
              (OperationFailure{
                  Kind::fullDiskAccessNeeded, "KorvanePrivilegedHelper", 9,
                  "Korvane couldn't put the app in your Trash, because your account may not "
                  "change the folder that holds it.",
                  "Open Settings \u25B8 Privacy and check that Korvane may read your files, then "
                  "try again."}));
}

TEST(OperationFailureMappingTest, otherErrorsAreSortedByTheItemThenTheErrnoThenTheirOwnKind)
{
    // Root may write into any folder, so the cases run as an ordinary user:
    //   open/     writable by everyone: plain (a file), dangling -> nowhere
    //   locked/   writable by nobody:   held (a file)
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // The files and the link must be made before the modes are set below, since 0555 on locked/
    // would stop an ordinary user from creating held.
    const std::string plain = dir.writeFile("open/plain", "x").string();
    const std::string held = dir.writeFile("locked/held", "x").string();
    const std::string dangling = (dir / "open/dangling").string();
    std::filesystem::create_symlink(dir / "nowhere", dangling);
    ::chmod((dir / "open").c_str(), 0777);
    ::chmod((dir / "locked").c_str(), 0555);
    const std::string missing = (dir / "open/missing").string();

    // Wraps a mover's error the way the rows below need it; the number stays 0 where only the kind
    // matters.
    const auto trash = [](TrashMoveError::Kind kind, int number = 0) {
        return OperationError::of(TrashMoveError{kind, number});
    };
    struct Case {
        const char* name;
        OperationError error;
        std::string path;
        // Passed as the third argument. The same plain file is used with both values, so the flag
        // decides, not what the path holds.
        bool bundle;
        Kind kind;
    };
    // Several rows differ in one input to fix the order of the tests. EBUSY gives itemInUse for
    // plain but parentNotWritable for held, so the folder is tested before that errno. EPERM about
    // an application in the same locked folder still gives appManagementDenied, so that rule comes
    // earlier still. The code 1 << 40 does not fit in an int and must end as other, not be cut
    // down to some errno.
    const Case cases[] = {
        {"nothing there, whatever the error", OperationError::posix(EBUSY), missing, false,
         Kind::fileDisappeared},
        {"a link to nothing", OperationError::posix(EACCES), dangling, true, Kind::fileDisappeared},
        {"EPERM about a file", OperationError::posix(EPERM), plain, false, Kind::permissionDenied},
        {"EPERM about an application", OperationError::posix(EPERM), plain, true,
         Kind::appManagementDenied},
        {"EPERM about an application in a locked folder", OperationError::posix(EPERM), held, true,
         Kind::appManagementDenied},
        {"the folder test comes before the errno", OperationError::posix(EBUSY), held, false,
         Kind::parentNotWritable},
        {"EACCES", OperationError::posix(EACCES), plain, false, Kind::permissionDenied},
        {"ENOENT about something there", OperationError::posix(ENOENT), plain, false,
         Kind::fileDisappeared},
        {"EBUSY", OperationError::posix(EBUSY), plain, false, Kind::itemInUse},
        {"ETXTBSY", OperationError::posix(ETXTBSY), plain, false, Kind::itemInUse},
        {"EEXIST", OperationError::posix(EEXIST), plain, false, Kind::nameConflict},
        {"EIO", OperationError::posix(EIO), plain, false, Kind::other},
        {"a code beyond any errno",
         OperationError{"POSIX", std::int64_t{1} << 40, "?", std::nullopt, std::nullopt}, plain,
         false, Kind::other},
        {"the mover: another disk", trash(TrashMoveError::Kind::otherVolume), plain, false,
         Kind::trashUnavailable},
        {"the mover: the name taken", trash(TrashMoveError::Kind::destinationExists), plain, false,
         Kind::nameConflict},
        {"the mover: the item changed", trash(TrashMoveError::Kind::itemChanged), plain, false,
         Kind::validationFailed},
        {"the errno comes before the error's own kind",
         OperationError{"app.korvane.Korvane.Trash", 2, "?", EACCES, Kind::validationFailed}, plain,
         false, Kind::permissionDenied},
        {"the path checks: another owner",
         OperationError::of(PathValidationError{PathValidationError::Kind::notOwnedByUser, {}}),
         plain, false, Kind::permissionDenied},
        {"not a code of the helper", helperError(16, EPERM), plain, false, Kind::permissionDenied},
    };
    // Only the mapping runs without privileges. It returns one line per row, in table order, and
    // the assertions stay outside.
    const auto outcome = testing::runWithoutPrivileges([&] {
        std::string lines;
        for (const Case& c : cases) {
            const OperationFailure failure = operationFailure(c.error, c.path, c.bundle);
            lines += std::string(rawValue(failure.kind)) +
                     (failure.recoverySuggestion == appManagement ? " with suggestion" : "") + "\n";
        }
        return lines;
    });
    // Stops the test here on failure, because the outcome is dereferenced below.
    ASSERT_TRUE(outcome.has_value()) << "could not run as an ordinary user";
    std::string expected;
    for (const Case& c : cases) {
        // The suggestion is expected for appManagementDenied and no other kind, so a
        // permissionDenied row that carried it would fail too.
        expected += std::string(rawValue(c.kind)) +
                    (c.kind == Kind::appManagementDenied ? " with suggestion" : "") + "\n";
    }
    EXPECT_EQ(*outcome, expected);
}

TEST(OperationFailureMappingTest, theFailureKeepsTheErrorsDomainCodeAndSentence)
{
    testing::TempDir dir;
    const std::string plain = dir.writeFile("plain", "x").string();
    EXPECT_EQ(operationFailure(OperationError::posix(EACCES), plain, false),
              (OperationFailure{Kind::permissionDenied, "POSIX", EACCES,
                                "The system refused: Permission denied.", std::nullopt}));
    // The failure carries code 7, not the 0 given as number. In the helper's domain 7 means
    // protectedItem, while here it is validationFailed, so a code counts only together with its
    // domain.
    EXPECT_EQ(operationFailure(OperationError::of(TrashOperationError{
                                   TrashMoveError{TrashMoveError::Kind::notTrashedItem, 0}}),
                               plain, false),
              (OperationFailure{Kind::validationFailed, "app.korvane.Korvane.Trash", 7,
                                "The item in the Trash isn't the one that was moved there.",
                                std::nullopt}));
}

} // namespace
} // namespace korvane::operation_failure_mapping_test
