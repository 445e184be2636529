// The words of the Explore pages.

#include "tools/ExploreTexts.h"

#include "text/ByteFormat.h"

#include <gtest/gtest.h>

namespace korvane::app::explore_texts_test {
namespace {

// Each location is named against the home folder /Users/ann and the list of volumes below: a place
// in the home starts with "Home", a place on a volume with the volume's top folder, and other
// places keep their plain path parts.
TEST(ExploreTexts, locationNames)
{
    // Paths are tidied before they are named: a closing slash makes no difference, and in
    // "/Users/ann/Movies/./x/.." the dot is dropped and x cancels against the two dots, leaving
    // Movies. "/Users/anna" merely begins with the same letters as the home and is not inside it.
    const struct {
        std::string location;
        std::string expected;
    } cases[] = {
        {"/Users/ann", "Home folder"},
        {"/Users/ann/", "Home folder"},
        {"/Users/ann/Movies/Clips", "Home \u203A Movies \u203A Clips"},
        {"/Users/ann/Movies/./x/..", "Home \u203A Movies"},
        {"/Users/anna/Music", "Users \u203A anna \u203A Music"},
        {"/", "Startup disk"},
        {"/Volumes/Backup", "Backup"},
        {"/Volumes/Backup/Photos", "Backup \u203A Photos"},
        {"/Volumes", "Volumes"},
        {"/Library/Caches", "Library \u203A Caches"},
        // Volumes of the mount table, named after their top folder.
        {"/media/ann/Backup", "Backup"},
        {"/media/ann/Backup/Photos/2024", "Backup \u203A Photos \u203A 2024"},
        {"/run/media/ann/Card/DCIM", "Card \u203A DCIM"},
        {"/mnt/data/inner/x", "inner \u203A x"},
        {"/mnt/database", "mnt \u203A database"},
        {"/Users/ann/External/clip", "External \u203A clip"},
        {"/media/bob/Old", "media \u203A bob \u203A Old"},
    };
    // The innermost volume wins whatever the order of the list: "/mnt/data/inner/x" becomes "inner
    // › x" although "/mnt/data" comes first. Whole path parts are compared, so "/mnt/database" is
    // not on "/mnt/data". A volume inside the home goes before "Home", and the root entry doesn't
    // rename ordinary folders such as "/Library/Caches".
    const std::vector<std::string> volumes{"/media/ann/Backup", "/run/media/ann/Card", "/mnt/data",
                                           "/mnt/data/inner",   "/Users/ann/External", "/"};
    for (const auto& test : cases) {
        EXPECT_EQ(exploreLocationName(test.location, "/Users/ann", volumes), test.expected)
            << test.location;
    }
}

// Ages are counted in calendar days and then rounded down to the largest unit that fits.
TEST(ExploreTexts, relativeDays)
{
    // A fixed time zone keeps the day boundaries, and so the expected words, the same on every
    // machine.
    const QTimeZone utc = QTimeZone::utc();
    // Noon is the default hour, which keeps dates away from midnight unless a case asks for it.
    const auto at = [](int year, int month, int dayOfMonth, int hour = 12, int minute = 0) {
        return Date::fromSecondsSince1970(
            static_cast<double>(QDateTime(QDate(year, month, dayOfMonth), QTime(hour, minute),
                                          QTimeZone::utc())
                                    .toSecsSinceEpoch()));
    };
    // The cases sit at the edges. 23:59 and 00:01 are two minutes apart but on different days, so
    // "Yesterday"; a date in the future reads "Today". Seven days make a week, 29 days are still 4
    // weeks (29 / 7 rounded down), and 30 days are a month. 365 days make a year.
    const struct {
        std::optional<Date> date;
        Date now;
        std::string expected;
    } cases[] = {
        {std::nullopt, at(2026, 5, 1), "Unknown"},
        {at(2026, 5, 2), at(2026, 5, 1), "Today"},
        {at(2026, 4, 30, 23, 59), at(2026, 5, 1, 0, 1), "Yesterday"},
        {at(2026, 4, 28), at(2026, 5, 1), "3 days ago"},
        {at(2026, 4, 24), at(2026, 5, 1), "1 week ago"},
        {at(2026, 4, 2), at(2026, 5, 1), "4 weeks ago"},
        {at(2026, 1, 1), at(2026, 1, 31), "1 month ago"},
        {at(2025, 5, 1), at(2026, 5, 1), "1 year ago"},
        {at(2023, 5, 1), at(2026, 5, 1), "3 years ago"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(relativeDayText(test.date, test.now, utc), test.expected);
    }
}

TEST(ExploreTexts, countsSizesAndSelections)
{
    // With nothing selected the size is ignored, even though 5000 is passed.
    EXPECT_EQ(selectionSummaryText(0, 5000), "Nothing selected");
    EXPECT_EQ(selectionSummaryText(2, 3'000'000), "2 selected · " + ByteFormat::string(3'000'000));
    // The two sizes differ by a single byte, which is not worth a second figure, so only the space
    // on disk is named.
    EXPECT_EQ(onDiskSizeText(1'000'000, 1'000'001), ByteFormat::string(1'000'000) + " on disk");
    // Ten bytes that occupy 4096 on disk: here the gap is large enough to mention the listed size
    // as well. Units are decimal, so 4096 is shown as 4.1 KB.
    EXPECT_EQ(onDiskSizeText(4096, 10), "4.1 KB on disk · Files lists it as 10 bytes");
    EXPECT_EQ(largestFileCountText(0), "No large files found");
    EXPECT_EQ(duplicateSetCountText(3), "3 sets of duplicates");
    // An optional text without a value means there is nothing to say, so a page can leave the line
    // out.
    EXPECT_FALSE(unreadableFilesText(0));
    // The first count is zero and gets no mention; with both at zero there is no text at all.
    EXPECT_EQ(skippedFilesText(0, 2), "2 cloud-only files skipped");
    EXPECT_FALSE(skippedFilesText(0, 0));
    // What a duplicates scan left out by size is said, when it is known.
    EXPECT_EQ(duplicateSizeLimitText(1'000'000), "Files under 1 MB aren't compared.");
    EXPECT_FALSE(duplicateSizeLimitText(0));
    // A limit of one byte leaves out nothing but empty files, so it is treated like an unknown
    // limit and not mentioned.
    EXPECT_FALSE(duplicateSizeLimitText(1));
    EXPECT_EQ(noDuplicatesText(1'000'000),
              "No duplicates were found in the folders you chose. Files under 1 MB aren't "
              "compared.");
    EXPECT_EQ(noDuplicatesText(0), "No duplicates were found in the folders you chose.");
    // No folder, several and exactly one are worded differently: only a single folder is named by
    // its location, several are just counted.
    EXPECT_EQ(searchedPlacesText({}, "/h", {}), "No folders");
    EXPECT_EQ(searchedPlacesText({"/h/a", "/h/b"}, "/h", {}), "2 folders");
    EXPECT_EQ(searchedPlacesText({"/h/a"}, "/h", {}), "Home \u203A a");
    EXPECT_EQ(applicationCountText(3, 3), "3 applications");
    // The total is mentioned only when fewer applications are shown than there are.
    EXPECT_EQ(applicationCountText(1, 3), "1 of 3 applications");

    InstalledApplication bare;
    bare.name = "Editor";
    bare.applicationBytes = 2'000'000;
    EXPECT_EQ(applicationSizeBreakdownText(bare),
              "App 2 MB · No data or caches found in folders named after Editor");
    // Adding a cache changes just the half it concerns: 1,000,000 appears as "Caches 1 MB", while
    // the missing data is still reported.
    bare.dataItems.push_back({ApplicationDataKind::cache, "/c", 1, 1'000'000, 1});
    EXPECT_EQ(applicationSizeBreakdownText(bare),
              "App 2 MB · Caches 1 MB · No data found in folders named after Editor");
}

// An application a package manager installed is tagged with it and tells how
// its own command removes it; Korvane offers no uninstall of it.
TEST(ExploreTexts, packagedApplications)
{
    struct Case {
        PackageSource source;
        std::string tag;
        std::string removal;
        std::string selection;
    };
    // The flag in the Flatpak source is what puts "--user" into its command. In the last case the
    // name holds more than a package name, and pasted into a terminal it would run a second
    // command; no command is shown then, and the text points to the manager's own tools.
    const Case cases[] = {
        {{PackageSource::Manager::flatpak, "org.gimp.GIMP", true}, "Flatpak",
         "Installed by Flatpak. To remove it, run: flatpak uninstall --user org.gimp.GIMP",
         "GIMP was installed by Flatpak: remove it with its own command"},
        {{PackageSource::Manager::snap, "gimp"}, "Snap",
         "Installed by Snap. To remove it, run: sudo snap remove gimp",
         "GIMP was installed by Snap: remove it with its own command"},
        {{PackageSource::Manager::dpkg, "gimp"}, "System package",
         "Installed by the system's package manager. To remove it, run: sudo apt remove gimp",
         "GIMP was installed by the system's package manager: remove it with its own command"},
        {{PackageSource::Manager::dpkg, "gimp && reboot"}, "System package",
         "Installed by the system's package manager. Remove it with its own tools.",
         "GIMP was installed by the system's package manager: remove it with its own command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.name);
        InstalledApplication application;
        application.name = "GIMP";
        // Set together with the package, to show that the texts still name the package manager.
        application.isSystemApplication = true;
        application.package = c.source;
        EXPECT_EQ(packageTagText(application), c.tag);
        EXPECT_EQ(packageRemovalText(application), c.removal);
        EXPECT_EQ(applicationSelectionText(application), c.selection);
    }
    // An application image has no package source, so both texts are absent and not empty.
    InstalledApplication image;
    image.name = "Quokka";
    image.isAppImage = true;
    EXPECT_EQ(packageTagText(image), std::nullopt);
    EXPECT_EQ(packageRemovalText(image), std::nullopt);

    InstalledApplication package;
    package.name = "Calculator";
    package.applicationBytes = 8'192'000;
    package.package = PackageSource{PackageSource::Manager::dpkg, "gnome-calculator"};
    // A system package gets one recorded figure, 8,192,000 bytes as 8.2 MB, and no breakdown into
    // app, data and caches.
    EXPECT_EQ(applicationSizeBreakdownText(package),
              "Installed size 8.2 MB, as its package records it");

    // The header's note on sizes owns up to the packages' recorded sizes only
    // when a system package is among the apps.
    const std::string withData = "Sizes include each app's data and caches.";
    EXPECT_EQ(applicationSizesNoteText({}), withData);
    // Differs from the system package only in its manager, so the two results below show that the
    // manager decides the wording.
    InstalledApplication flatpak = package;
    flatpak.package = PackageSource{PackageSource::Manager::flatpak, "org.gnome.Calculator"};
    EXPECT_EQ(applicationSizesNoteText({image, flatpak}), withData);
    EXPECT_EQ(applicationSizesNoteText({image, package}),
              "Sizes include each app's data and caches; a system package's size is the one its "
              "package records.");
}

TEST(ExploreTexts, trashWording)
{
    // An unreadable folder turns the count into a lower bound, "At least 4 items". With nothing
    // counted, "At least 0" would say little, so the unreadable folders are named instead. An
    // incomplete measurement adds the note on sizes, and the two can occur together.
    const struct {
        std::int64_t count;
        bool unreadable;
        bool complete;
        std::string expected;
    } cases[] = {
        {3, false, true, "3 items in the Trash"},
        {3, false, false, "3 items in the Trash · some sizes couldn't be read"},
        {0, true, true, "Some Trash folders couldn't be read"},
        {4, true, true, "At least 4 items in the Trash"},
        {4, true, false, "At least 4 items in the Trash · some sizes couldn't be read"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(trashItemCountText(test.count, test.unreadable, test.complete), test.expected);
    }
    // The offer of Full Disk Access depends on the argument alone: made for false, withheld for
    // true.
    EXPECT_TRUE(trashPartialAccessNote(false).offersFullDiskAccess);
    EXPECT_FALSE(trashPartialAccessNote(true).offersFullDiskAccess);
    // Both cases are an unknown presence; the flag decides whether the missing read permission is
    // given as the cause.
    EXPECT_EQ(trashItemPresenceText(TrashItemPresence::unknown, true),
              "Can't check: no read permission");
    EXPECT_EQ(trashItemPresenceText(TrashItemPresence::unknown, false),
              "Can't check whether it's still there");
}

// The tick's help, the details' note and the duplicates' note of one file
// say the same of it: a file in the Trash is in the Trash; a file another
// program keeps names its owner (Hugging Face's removal in Clean Up), and
// without a known owner the risk's own explanation stands.
TEST(ExploreTexts, riskTexts)
{
    using Risk = DuplicateLocationRisk;
    using Owner = ManagedPlace::Owner;
    const std::string inTrash =
        "This file is already in the Trash. Its space comes back when the Trash is emptied.";
    const std::string huggingFace = "This belongs to Hugging Face, which keeps records of it, so "
                                    "Korvane never removes its files one by one.";
    // Built from the short text, so both begin with the same words. The tick's help stops after
    // the explanation, while the details and the duplicates' note go on to say how to remove the
    // files.
    const std::string huggingFaceRemoval =
        huggingFace + " Remove whole models and datasets in Clean Up (\u201CRemove Hugging Face "
                      "models\u201D), or use \u201Chuggingface-cli delete-cache\u201D in a "
                      "terminal.";
    const std::string toolKeeps =
        "A package manager or tool keeps this file and removes it with its own command.";
    // Without an owner the general sentence is used in all three places, and only the largest
    // file's details put "Korvane doesn't remove files from here." before it. For the Trash, all
    // three texts are identical.
    const struct {
        Risk risk;
        std::optional<Owner> owner;
        std::string tick, details, duplicate;
    } cases[] = {
        {Risk::inTrash, std::nullopt, inTrash, inTrash, inTrash},
        {Risk::managedPlace, Owner::huggingFace, huggingFace, huggingFaceRemoval,
         huggingFaceRemoval},
        {Risk::managedPlace, std::nullopt, toolKeeps,
         "Korvane doesn't remove files from here. " + toolKeeps, toolKeeps},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(riskTickHelpText(test.risk, test.owner), test.tick) << title(test.risk);
        EXPECT_EQ(largestFileRiskText(test.risk, test.owner), test.details) << title(test.risk);
        EXPECT_EQ(duplicateRiskText(test.risk, test.owner), test.duplicate) << title(test.risk);
    }
    EXPECT_EQ(title(Risk::inTrash), "In the Trash");
}

} // namespace
} // namespace korvane::app::explore_texts_test
