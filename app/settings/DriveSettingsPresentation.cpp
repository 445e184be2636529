/*
 * Turns the known drives and their status into the text and flags that the Drives page draws, and
 * supplies that page's fixed wording. rows() makes one row per drive in input order, without
 * touching any widget, and fills each in two steps: first the detail line, then the controls.
 */
#include "settings/DriveSettingsPresentation.h"

#include "drives/DriveStatusText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

namespace korvane::app::DriveSettingsPresentation {

std::vector<Row> rows(const Input& input, const TextLocale& calendar)
{
    std::vector<Row> result;
    for (const KnownDrive& known : input.drives) {
        const Drive& drive = known.drive;
        // Without a status callback each drive counts as not connected, so external ones then
        // offer Forget.
        const DriveStatus status =
            input.status ? input.status(drive.id) : DriveStatus{DriveStatus::NotConnected{}};
        Row row;
        row.id = drive.id;
        row.name = drive.name;
        row.symbol =
            drive.kind == Drive::Kind::timeMachine ? "clock.arrow.circlepath" : "externaldrive";
        // The first source with something to say wins: a failed forget, the note for the drive's
        // kind, size and free space, then the status text. A failed forget therefore hides even
        // the size of a connected drive for as long as it stays in forgetProblems.
        if (const auto problem = input.forgetProblems.find(drive.id);
            problem != input.forgetProblems.end()) {
            row.detail = problem->second;
        } else if (const auto note = Drive::note(drive.kind)) {
            row.detail = *note;
        } else if (status.isConnected()) {
            row.detail = localized("%@ · %@ free", "A drive's size and free space",
                                   {ByteFormat::string(drive.totalBytes, calendar),
                                    ByteFormat::string(drive.availableBytes, calendar)});
        } else {
            // A status without text leaves the detail empty; the row itself stays.
            row.detail = statusText(status, input.now, calendar).value_or(std::string());
        }
        // Other kinds keep the false defaults and get no controls. An external drive has the
        // switch whether plugged in or not, but Forget only while it is not connected.
        if (drive.kind == Drive::Kind::external) {
            row.showsSwitch = true;
            row.isIncluded = input.included.contains(drive.id);
            row.showsForget = !status.isConnected();
            row.switchLabel = localized("Include %@", "VoiceOver: switch to include a drive",
                                        {drive.name});
        }
        result.push_back(std::move(row));
    }
    return result;
}

std::string header()
{
    return localized("Drives", "Settings › Drives header");
}

std::string emptyText()
{
    return localized("No other drives connected. Plug one in and it appears here.",
                     "Settings › Drives with no drives");
}

std::string footer()
{
    return localized(
        "A drive you switch on gets its own page in the sidebar: its free space, what grew on it "
        "and its map. Korvane measures it when it's plugged in, when Korvane opens and when you "
        "choose Scan Now; otherwise only when macOS says something on it changed, so a sleeping "
        "drive isn't woken. Korvane removes nothing from a drive unless you choose files in "
        "Largest Files and confirm; they go to that drive's own Trash. Drive and folder names "
        "stay on this Mac.",
        "Settings › Drives explanation");
}

} // namespace korvane::app::DriveSettingsPresentation
