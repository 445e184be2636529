#pragma once

// The words of the Explore pages: location names, counts, dates, sizes,
// selection summaries and the Trash wording. Pure functions of their
// arguments (and the shown language); QtCore only.

#include "model/LocationName.h"
#include "records/InstalledApplication.h"
#include "operations/TrashItemPresence.h"
#include "support/Date.h"
#include "safety/ManagedPlaces.h"
#include "tools/DuplicateLocationRisk.h"

#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

// The last component of a path, and the folder that holds it ("/" for a
// file at the top).
std::string pathName(const std::string& path);
std::string parentFolder(const std::string& path);
// "Show in Finder": the title of every reveal action.
std::string showInFinderTitle();

std::string applicationCountText(std::int64_t shown, std::int64_t total);
std::optional<std::string> unmeasuredApplicationsText(std::int64_t count);
std::string applicationSelectionText(const std::optional<InstalledApplication>& application);
std::string applicationSizeBreakdownText(const InstalledApplication& application);
// What the listed sizes take in: each app's data and caches, and for the
// system's packages the size their package records (their data is not
// looked for).
std::string applicationSizesNoteText(const std::vector<InstalledApplication>& applications);

// Where the Applications tool looks: the folders of application images and
// the records of the package managers, as one line of places.
std::string applicationPlacesText();
// The tag of an application a package manager installed: "Flatpak", "Snap"
// or "System package"; none for a bundle or an image.
std::optional<std::string> packageTagText(const InstalledApplication& application);
// How to remove an application a package manager installed: its manager and
// the command to run ("Installed with Flatpak. To remove it, run: flatpak
// uninstall --user org.gimp.GIMP"); none for a bundle or an image.
std::optional<std::string> packageRemovalText(const InstalledApplication& application);

// "Today", "Yesterday", "3 days ago", "2 weeks ago", "5 months ago", "1 years ago";
// "Unknown" without a date. Days are counted between the days' starts in `zone`.
std::string relativeDayText(const std::optional<Date>& date, Date now,
                            const QTimeZone& zone = QTimeZone::systemTimeZone());
// The date in the long style without a time.
std::string longDateText(Date date, const QTimeZone& zone = QTimeZone::systemTimeZone());
std::string lastUsedText(const std::optional<Date>& date,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());
std::string modifiedText(const std::optional<Date>& date,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());

std::string duplicateSetCountText(std::int64_t sets);
std::string largestFileCountText(std::int64_t files);
std::optional<std::string> unreadableFilesText(std::int64_t count);
std::optional<std::string> skippedFilesText(std::int64_t unreadable, std::int64_t cloudOnly);
// "Files under 1 MB aren't compared.": what a duplicates scan left out by its
// size; none when the limit is not known (0) or is one byte.
std::optional<std::string> duplicateSizeLimitText(std::int64_t minimumFileSize);
// "No duplicates were found in the folders you chose.", followed by the size
// limit when it is known.
std::string noDuplicatesText(std::int64_t minimumFileSize);
std::string searchedPlacesText(const std::vector<std::string>& folders, const std::string& home,
                               const std::vector<std::string>& volumes);
std::string placesAndFilesCheckedText(const std::string& places, std::int64_t filesChecked);
std::string selectionSummaryText(std::int64_t count, std::int64_t bytes);
std::string onDiskSizeText(std::int64_t allocatedBytes, std::int64_t logicalBytes);
std::string identicalCopiesText(std::int64_t otherCopies, std::int64_t setNumber);
// What the details say of a file with `risk`: a file a package manager or
// tool keeps names `owner` and its own command when the owner is known.
std::string largestFileRiskText(DuplicateLocationRisk risk,
                                std::optional<ManagedPlace::Owner> owner = std::nullopt);
std::string duplicateRiskText(DuplicateLocationRisk risk,
                              std::optional<ManagedPlace::Owner> owner = std::nullopt);
// The help of the disabled tick of a file with `risk`: what a package manager
// or tool keeps says whose it is, as the details do, when `owner` is known;
// any other risk its explanation.
std::string riskTickHelpText(DuplicateLocationRisk risk,
                             std::optional<ManagedPlace::Owner> owner = std::nullopt);

std::string trashItemCountText(std::int64_t count, bool someUnreadable, bool sizesComplete);
struct TrashAccessNote {
    std::string text;
    bool offersFullDiskAccess = false;
};
TrashAccessNote trashPartialAccessNote(bool fullDiskAccessGranted);
std::string trashItemPresenceText(TrashItemPresence presence, bool accessDenied);

// The fixed notes of the start pages and details panes.
std::string exploreScopeNote();
std::string largestFilesReviewNote();
std::string duplicatesReviewNote();
std::string applicationsReviewNote();
std::string cloneSpaceNote();

} // namespace korvane::app
